#pragma once
// Runs the real vantrel-devbackend executable on a free port and talks to it over TLS the way the console
// does: one QNetworkAccessManager that follows no redirect, trusting only the certificate the server made.

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace harness {

class BackendProcess
{
public:
    explicit BackendProcess(QStringList extraArgs = {});
    ~BackendProcess();

    // Starts the server and waits for "listening on https://127.0.0.1:<port>".
    [[nodiscard]] bool start(QString *error);
    void stop();

    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString certPath() const;
    [[nodiscard]] QUrl url(const QString &pathAndQuery) const;
    [[nodiscard]] QString stdoutText() const { return m_stdout; }
    [[nodiscard]] QByteArray stderrText();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] QSslConfiguration tls() const;

private:
    QStringList m_args;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_stdout;
    QByteArray m_stderr;
    quint16 m_port = 0;
};

struct Reply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString transportError;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] QList<QByteArray> setCookies() const;
    [[nodiscard]] QJsonObject json() const;
    [[nodiscard]] QJsonArray jsonArray() const;
    [[nodiscard]] QString text() const { return QString::fromUtf8(body); }
    [[nodiscard]] QString msg() const { return json().value(QStringLiteral("msg")).toString(); }
};

using Fields = QList<QPair<QString, QString>>;

struct Account {
    QString user;
    QString password;
};

// The demo accounts the back end seeds unless told otherwise.
namespace accounts {
inline const Account vendor{QStringLiteral("vendor"), QStringLiteral("vendor123")};
inline const Account admin{QStringLiteral("admin"), QStringLiteral("admin123")};
inline const Account sub{QStringLiteral("sub"), QStringLiteral("sub123")};
} // namespace accounts

class Client
{
public:
    explicit Client(const BackendProcess &backend);

    Reply get(const QString &pathAndQuery);
    Reply sendJson(const QByteArray &method, const QString &path, const QJsonObject &body, bool withCsrf = true);
    Reply postJson(const QString &path, const QJsonObject &body, bool withCsrf = true)
    {
        return sendJson("POST", path, body, withCsrf);
    }
    Reply del(const QString &pathAndQuery, bool withCsrf = true);
    // Administration forms; "csrf_token" is added unless withCsrf is false.
    Reply postForm(const QString &path, Fields fields, bool withCsrf = true);
    Reply postMultipart(const QString &path, Fields fields, bool withCsrf = true);
    Reply send(const QByteArray &method, const QString &pathAndQuery,
               const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body);

    // The console's sign-in: fetch the key, encrypt {"p","ts"} with RSA-OAEP-SHA256, post the form.
    Reply signIn(const QString &username, const QString &password, qint64 timestampOffset = 0);
    // Signs in and fails the calling test when the back end refuses.
    bool signInOk(const QString &username, const QString &password);
    bool signInOk(const Account &account) { return signInOk(account.user, account.password); }

    [[nodiscard]] QByteArray cookie(const QByteArray &name) const;
    [[nodiscard]] QByteArray csrf() const { return cookie("csrf_token"); }
    void setCookie(const QByteArray &name, const QByteArray &value);
    void clearCookies();

private:
    Reply wait(QNetworkReply *reply);
    const BackendProcess &m_backend;
    QNetworkAccessManager m_nam;
};

// RSA-OAEP-SHA256 (MGF1 SHA-256, empty label) with a SubjectPublicKeyInfo; empty on failure.
[[nodiscard]] QByteArray oaepEncrypt(const QByteArray &spkiDer, const QByteArray &plain);

// The device fingerprint the console sends: 64 lowercase hex digits.
[[nodiscard]] QString deviceFingerprint();

// Sends raw bytes over a fresh TLS connection and collects what comes back until the server closes or the
// time runs out.
struct RawResult {
    QByteArray received;
    bool closedByServer = false;
};
[[nodiscard]] RawResult rawExchange(const BackendProcess &backend, const QByteArray &bytes, int waitMs);

} // namespace harness
