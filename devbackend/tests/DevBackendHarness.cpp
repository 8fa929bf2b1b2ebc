/*
 * Runs the back end as a child process and speaks to it over real HTTPS on behalf of the tests.
 * BackendProcess starts the program and learns its port from the output; Client builds each
 * request from that port and certificate, and send() and wait() turn the network reply into a
 * plain Reply. The process must have started before a client sends anything, since the port is
 * unknown until then. Each client keeps its own cookies, so several can be signed in side by side.
 * rawExchange() goes round the HTTP client to send arbitrary bytes.
 */
#include "DevBackendHarness.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace harness {

BackendProcess::BackendProcess(QStringList extraArgs) : m_args(std::move(extraArgs))
{
    m_process.setProgram(QStringLiteral(DEVBACKEND_BIN));
}

BackendProcess::~BackendProcess() { stop(); }

QString BackendProcess::certPath() const { return m_dir.filePath(QStringLiteral("cert.pem")); }

// Port 0 lets the system pick a free port, so test programs can run at the same time. The call
// returns once the "listening on" line shows up, which the server prints after its socket is open,
// so requests can follow at once. Launching may take 10 seconds and the line another 60.
bool BackendProcess::start(QString *error)
{
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--cert"), certPath(),
                     QStringLiteral("--key"),  m_dir.filePath(QStringLiteral("key.pem"))};
    args += m_args;
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("could not start %1").arg(m_process.program());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on https://127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        // Waiting in slices of 200 ms lets the loop also notice a dead process and the overall
        // time limit.
        m_process.waitForReadyRead(200);
        // Output is added up over the reads because the account lines come first and the line
        // sought may arrive in a later read.
        m_stdout += QString::fromUtf8(m_process.readAllStandardOutput());
        const auto match = listening.match(m_stdout);
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return true;
        }
        // A server that gives up early, for example over a bad option, is reported at once with
        // its own error text instead of after the full minute.
        if (m_process.state() != QProcess::Running) {
            *error = QStringLiteral("server ended: %1").arg(QString::fromUtf8(m_process.readAllStandardError()));
            return false;
        }
    }
    *error = QStringLiteral("server did not report its port");
    return false;
}

// Asks the process to end, and kills it if it is still there after 5 seconds. The destructor calls
// this too; a second call finds nothing running and does nothing.
void BackendProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool BackendProcess::isRunning() const { return m_process.state() == QProcess::Running; }

// Reading drains the pipe, so the text is kept and each call returns the earlier output along with
// the new.
QByteArray BackendProcess::stderrText()
{
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

QUrl BackendProcess::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
}

// The server's certificate file becomes the sole authority, so verification stays on and a
// different certificate is refused. The file is read at each call and must exist by then.
QSslConfiguration BackendProcess::tls() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(certPath()));
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return conf;
}

// Gives the first match, ignoring case. A missing header and an empty one both give an empty
// array.
QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QList<QByteArray> Reply::setCookies() const
{
    QList<QByteArray> out;
    for (const auto &h : headers) {
        // Qt folds repeated Set-Cookie headers into one value with line breaks between them;
        // splitting there restores one entry per cookie.
        if (h.first.compare("set-cookie", Qt::CaseInsensitive) == 0)
            out += h.second.split('\n');
    }
    return out;
}

QJsonObject Reply::json() const { return QJsonDocument::fromJson(body).object(); }

QJsonArray Reply::jsonArray() const { return QJsonDocument::fromJson(body).array(); }

Client::Client(const BackendProcess &backend) : m_backend(backend)
{
    // Redirects are not followed, so tests see the 302 itself; signInOk() depends on that.
    m_nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Runs the event loop until the reply finishes, and aborts it after two minutes. Without an HTTP
// response the status attribute is absent and reads as 0, which is when transportError is filled;
// a 404 or 500 leaves it empty.
Reply Client::wait(QNetworkReply *reply)
{
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 120000))
        reply->abort();
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        r.headers.append(pair);
    if (r.status == 0)
        r.transportError = reply->errorString();
    reply->deleteLater();
    return r;
}

Reply Client::send(const QByteArray &method, const QString &pathAndQuery,
                   const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    QNetworkRequest req(m_backend.url(pathAndQuery));
    req.setSslConfiguration(m_backend.tls());
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    return wait(m_nam.sendCustomRequest(req, method, body));
}

Reply Client::get(const QString &pathAndQuery) { return send("GET", pathAndQuery, {}, {}); }

Reply Client::sendJson(const QByteArray &method, const QString &path, const QJsonObject &body, bool withCsrf)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"},
                                                 {"X-Requested-With", "XMLHttpRequest"}};
    // Without the token the request is otherwise the same, so a test can check how its absence is
    // handled. Forms carry the token as a field instead of a header.
    if (withCsrf)
        headers.append({"X-CSRF-Token", csrf()});
    return send(method, path, headers, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

Reply Client::del(const QString &pathAndQuery, bool withCsrf)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"X-Requested-With", "XMLHttpRequest"}};
    if (withCsrf)
        headers.append({"X-CSRF-Token", csrf()});
    return send("DELETE", pathAndQuery, headers, {});
}

namespace {
// Names and values are both percent-encoded, so separators inside a value survive: "a b&c" becomes
// a%20b%26c.
QByteArray formEncode(const Fields &fields)
{
    QByteArrayList pairs;
    for (const auto &f : fields)
        pairs.append(QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second));
    return pairs.join('&');
}
} // namespace

Reply Client::postForm(const QString &path, Fields fields, bool withCsrf)
{
    if (withCsrf)
        fields.append({QStringLiteral("csrf_token"), QString::fromLatin1(csrf())});
    return send("POST", path, {{"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"}},
                formEncode(fields));
}

Reply Client::postMultipart(const QString &path, Fields fields, bool withCsrf)
{
    if (withCsrf)
        fields.append({QStringLiteral("csrf_token"), QString::fromLatin1(csrf())});
    // The boundary is fixed, so no field value may contain it. Each delimiter in the body adds two
    // dashes in front, and the last one two more behind.
    const QByteArray boundary = "----VantrelAdminTEST-1234";
    QByteArray body;
    for (const auto &f : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.first.toUtf8() + "\"\r\n\r\n"
                + f.second.toUtf8() + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return send("POST", path, {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, body);
}

// Encrypts with RSA-OAEP, using SHA-256 for both the label hash and the mask, which the decrypting
// side must match. Any failure gives an empty array, including a text too long for the key: a
// 2048-bit key takes at most 256 - 2*32 - 2 = 190 bytes.
QByteArray oaepEncrypt(const QByteArray &spkiDer, const QByteArray &plain)
{
    const auto *p = reinterpret_cast<const unsigned char *>(spkiDer.constData());
    EVP_PKEY *key = d2i_PUBKEY(nullptr, &p, long(spkiDer.size()));
    if (!key)
        return {};
    QByteArray out;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    size_t len = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(plain.constData());
    // The first encrypt call has no output buffer and only reports the size needed; the second
    // writes the data and sets the actual length.
    if (ctx && EVP_PKEY_encrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0
        && EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) > 0
        && EVP_PKEY_encrypt(ctx, nullptr, &len, in, size_t(plain.size())) > 0) {
        out.resize(qsizetype(len));
        if (EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &len, in, size_t(plain.size())) > 0)
            out.resize(qsizetype(len));
        else
            out.clear();
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return out;
}

// The input is constant, so each client presents itself as the same device.
QString deviceFingerprint()
{
    return QString::fromLatin1(
        QCryptographicHash::hash("test-device|linux|zh_CN|vantrel-ios", QCryptographicHash::Sha256).toHex());
}

// Fetches the public key, encrypts the password with a timestamp, and sends the key's id along
// with the result while the plain password field stays empty. The offset is in seconds: -600 makes
// the payload look ten minutes old.
Reply Client::signIn(const QString &username, const QString &password, qint64 timestampOffset)
{
    const Reply key = get(QStringLiteral("/security/public-key"));
    const QJsonObject env = key.json();
    const QByteArray spki = QByteArray::fromBase64(env.value(QStringLiteral("spki_b64")).toString().toLatin1());
    // Wrapping the password in a one-element array lets Qt do the escaping; cutting off the
    // brackets leaves the string literal, so a"b becomes "a\"b" with its quotes.
    const QByteArray escaped = QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    const QByteArray payload = "{\"p\":" + escaped + ",\"ts\":"
                               + QByteArray::number(QDateTime::currentSecsSinceEpoch() + timestampOffset) + "}";
    const QByteArray cipher = oaepEncrypt(spki, payload);
    return postForm(QStringLiteral("/admin/login"),
                    {{QStringLiteral("username"), username},
                     {QStringLiteral("password"), QString()},
                     {QStringLiteral("password_enc"), QString::fromLatin1(cipher.toBase64())},
                     {QStringLiteral("rsa_key_id"), env.value(QStringLiteral("key_id")).toString()},
                     {QStringLiteral("device_fp"), deviceFingerprint()},
                     {QStringLiteral("turnstile_token"), QString()},
                     {QStringLiteral("remember_me"), QStringLiteral("1")}},
                    false);
}

// Only a 302 to exactly /admin/ counts as signed in; anything else is logged with the start of the
// body.
bool Client::signInOk(const QString &username, const QString &password)
{
    const Reply r = signIn(username, password);
    if (r.status != 302 || r.header("Location") != "/admin/") {
        qWarning("sign-in of %s refused: %d %s", qPrintable(username), r.status, r.body.left(300).constData());
        return false;
    }
    return true;
}

QByteArray Client::cookie(const QByteArray &name) const
{
    const auto cookies = m_nam.cookieJar()->cookiesForUrl(m_backend.url(QStringLiteral("/")));
    for (const QNetworkCookie &c : cookies) {
        if (c.name() == name)
            return c.value();
    }
    return {};
}

void Client::setCookie(const QByteArray &name, const QByteArray &value)
{
    QNetworkCookie c(name, value);
    // No response URL supplies defaults here, so domain and path are set by hand. A cookie with
    // the same name, domain and path is replaced.
    c.setDomain(QStringLiteral("127.0.0.1"));
    c.setPath(QStringLiteral("/"));
    c.setSecure(true);
    m_nam.cookieJar()->insertCookie(c);
}

// The manager owns its jar and deletes the old one when the new one is set.
void Client::clearCookies() { m_nam.setCookieJar(new QNetworkCookieJar(&m_nam)); }

// Sends the bytes unchanged and collects what comes back until the server closes or waitMs runs
// out, so a connection kept open costs the whole wait. A failed handshake returns an empty result
// with closedByServer at its default.
RawResult rawExchange(const BackendProcess &backend, const QByteArray &bytes, int waitMs)
{
    RawResult result;
    QSslSocket socket;
    socket.setSslConfiguration(backend.tls());
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), backend.port());
    if (!socket.waitForEncrypted(10000))
        return result;
    socket.write(bytes);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs) {
        socket.waitForReadyRead(50);
        result.received += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) {
            result.closedByServer = true;
            break;
        }
    }
    result.received += socket.readAll();
    return result;
}

} // namespace harness
