// The local back end: an HTTPS server on 127.0.0.1 that speaks every endpoint the console uses.

#include "Backend.h"
#include "Crypto.h"
#include "HttpServer.h"
#include "Options.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <climits>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace devbackend;

namespace {
void out(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // A download passes the socket's buffers through the heap a quarter of a megabyte at a time. Left to itself
    // glibc hands the freed top of the heap back after each piece and maps larger buffers afresh, so every
    // export sent touched all its pages anew (seconds of CPU at a million cards). The heap is kept instead;
    // only blocks past 32 MB (the export itself) are mapped on their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
    QCoreApplication app(argc, argv);
    QString error;
    bool help = false;
    const auto options = parseOptions(app.arguments().mid(1), &error, &help);
    if (!options) {
        std::fprintf(help ? stdout : stderr, "%s", error.toUtf8().constData());
        return help ? 0 : 2;
    }

    const auto identity = loadOrCreateTlsIdentity(options->certPath, options->keyPath, &error);
    if (!identity) {
        std::fprintf(stderr, "vantrel-devbackend: %s\n", error.toUtf8().constData());
        return 1;
    }
    if (options->makeCertOnly) {
        out(QStringLiteral("certificate: %1 (%2)")
                .arg(options->certPath, identity->created ? QStringLiteral("made") : QStringLiteral("kept")));
        return 0;
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity->certificate);
    tls.setPrivateKey(identity->key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);

    Backend backend(*options);
    ServerLimits limits;
    limits.idleTimeoutMs = options->idleTimeoutSeconds * 1000;
    limits.maxBodyBytes = options->maxBodyBytes;
    HttpServer server(tls, limits, options->latencyMs,
                      [&backend](const HttpRequest &request) { return backend.handle(request); });
    if (!server.listen(QHostAddress::LocalHost, options->port)) {
        std::fprintf(stderr, "vantrel-devbackend: cannot listen on 127.0.0.1:%u: %s\n", unsigned(options->port),
                     server.errorString().toUtf8().constData());
        return 1;
    }
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort());
    backend.store().origin = origin;

    const char *update = options->update == UpdateMode::None     ? "none"
                         : options->update == UpdateMode::Forced ? "forced"
                                                                 : "optional";
    out(QStringLiteral("vantrel-devbackend demo accounts:"));
    out(QStringLiteral("  superadmin   %1 / %2").arg(options->admin.username, options->admin.password));
    out(QStringLiteral("  vendor       %1 / %2").arg(options->vendor.username, options->vendor.password));
    out(QStringLiteral("  sub-account  %1 / %2 (of %3; permissions: %4)")
            .arg(options->sub.username, options->sub.password, options->vendor.username,
                 options->subPermissions.join(QLatin1Char(','))));
    out(QStringLiteral("  e-mail verification code: %1").arg(options->mailCode));
    out(QStringLiteral("cards: %1, latency: %2 ms, update offered: %3 (%4), test hooks: %5")
            .arg(options->cards)
            .arg(options->latencyMs)
            .arg(QString::fromLatin1(update), backend.store().latestVersion,
                 options->testHooks ? QStringLiteral("on") : QStringLiteral("off")));
    out(QStringLiteral("certificate: %1%2")
            .arg(options->certPath, identity->created ? QStringLiteral(" (made now)") : QString()));
    out(QStringLiteral("listening on %1").arg(origin));
    return app.exec();
}
