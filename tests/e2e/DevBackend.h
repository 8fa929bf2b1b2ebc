#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

/// The real local back end, started on a free port with a certificate of its own in a temporary folder.
class DevBackend
{
public:
    DevBackend() = default;
    DevBackend(const DevBackend &) = delete;
    DevBackend &operator=(const DevBackend &) = delete;
    ~DevBackend() { stop(); }

    /// The executable: VANTREL_DEVBACKEND_BIN from the environment, else the one this build made.
    static QString binary()
    {
        const QString fromEnv = qEnvironmentVariable("VANTREL_DEVBACKEND_BIN");
        return fromEnv.isEmpty() ? QStringLiteral(VANTREL_DEVBACKEND_BIN) : fromEnv;
    }

    /// Starts it with the test hooks on and waits for its "listening on" line, which comes after it has seeded its
    /// store (a million cards take longer than the default wait).
    bool start(const QStringList &extraArguments = {}, QString *error = nullptr, int startupTimeoutMs = 30000)
    {
        auto fail = [&](const QString &why) {
            if (error)
                *error = why;
            stop();
            return false;
        };
        if (binary().isEmpty() || !QFile::exists(binary()))
            return fail(QStringLiteral("no back end executable (VANTREL_DEVBACKEND_BIN)"));
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        m_certFile = m_dir.filePath(QStringLiteral("cert.pem"));
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->start(binary(),
                         QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"),
                                     m_certFile, QStringLiteral("--key"), m_dir.filePath(QStringLiteral("key.pem")),
                                     QStringLiteral("--test-hooks")}
                             + extraArguments);
        if (!m_process->waitForStarted(10000))
            return fail(QStringLiteral("the back end did not start"));
        const QRegularExpression listening(QStringLiteral("listening on (https://127\\.0\\.0\\.1:\\d+)"));
        QByteArray output;
        QDeadlineTimer deadline(startupTimeoutMs);
        while (!deadline.hasExpired()) {
            if (!m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
            output += m_process->readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
            if (match.hasMatch()) {
                m_baseUrl = QUrl(match.captured(1));
                return true;
            }
        }
        return fail(QStringLiteral("the back end printed no address: ") + QString::fromUtf8(output));
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }
    [[nodiscard]] QString certFile() const { return m_certFile; }

    /// A test hook: POST /__test/<name> with a JSON body; gives the status (0 when it failed to arrive) and
    /// the reply's JSON object in *replyObject.
    int hook(const QString &name, const QJsonObject &body = {}, QJsonObject *replyObject = nullptr)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(m_baseUrl.resolved(QUrl(QStringLiteral("/__test/") + name)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(m_certFile));
        request.setSslConfiguration(ssl);
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (replyObject)
            *replyObject = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return status;
    }

    /// From now on the replies to this path wait until released (see release()), so a test can order a
    /// reply after an event of its own.
    bool hold(const QString &path) { return hook(QStringLiteral("hold"), {{QStringLiteral("path"), path}}) == 200; }

    /// How many replies are waiting; -1 when the back end did not answer.
    int heldCount()
    {
        QJsonObject reply;
        if (hook(QStringLiteral("held"), {}, &reply) != 200)
            return -1;
        return reply.value(QStringLiteral("held")).toInt(-1);
    }

    /// Sends the count oldest waiting replies; with no count, every one, and holding ends.
    bool release(std::optional<int> count = std::nullopt)
    {
        QJsonObject body;
        if (count)
            body.insert(QStringLiteral("count"), *count);
        return hook(QStringLiteral("release"), body) == 200;
    }

    /// What the update check offers from now on: "none", "optional" or "force".
    bool setUpdateMode(const QString &mode)
    {
        return hook(QStringLiteral("update"), {{QStringLiteral("mode"), mode}}) == 200;
    }

    /// Ends every session of the account on the back end.
    bool expireSessions(const QString &username)
    {
        return hook(QStringLiteral("expire-sessions"), {{QStringLiteral("username"), username}}) == 200;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_baseUrl;
    QString m_certFile;
};
