#pragma once
// Command line of the local back end.

#include "Store.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace devbackend {

struct Credentials {
    QString username;
    QString password;
};

struct Options {
    quint16 port = 8443;
    QString certPath;
    QString keyPath;
    Credentials admin{QStringLiteral("admin"), QStringLiteral("admin123")};
    Credentials vendor{QStringLiteral("vendor"), QStringLiteral("vendor123")};
    Credentials sub{QStringLiteral("sub"), QStringLiteral("sub123")};
    QStringList subPermissions{QStringLiteral("card_create"), QStringLiteral("card_view_all"),
                               QStringLiteral("verification_logs_view")};
    int cards = 360;
    int latencyMs = 0;
    UpdateMode update = UpdateMode::Optional;
    bool testHooks = false;
    int idleTimeoutSeconds = 30;
    qint64 maxBodyBytes = 24 * 1024 * 1024; // fits an import of 100,000 keys of 64 characters
    QString mailCode = QStringLiteral("123456");
    bool makeCertOnly = false;
};

// The permission keys a sub-account can hold.
[[nodiscard]] const QStringList &knownPermissions();

// Parses the arguments (without the program name). On failure gives none and sets *error; "--help" sets
// *error to the usage text and *helpRequested.
[[nodiscard]] std::optional<Options> parseOptions(const QStringList &args, QString *error, bool *helpRequested);

[[nodiscard]] QString usageText();

} // namespace devbackend
