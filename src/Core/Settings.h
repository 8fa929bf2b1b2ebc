#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

/// Build-time configuration handed to every constructor that needs it, so a test can pass its own.
struct Settings {
    QUrl baseUrl;               ///< https origin of the back end, no path, no trailing slash
    QString extraCaFile;        ///< optional PEM file trusted besides the system store
    QString keychainService;    ///< service identifier of the secure-storage items
    QStringList paymentDomains; ///< web domains a payment or shop link may open
    QString uaProduct;          ///< product token of the User-Agent, e.g. "VantrelAdmin/1.0"
    QString appVersion;         ///< the app's short version

    /// The values this build was configured with.
    [[nodiscard]] static Settings fromBuild();

    /// The base URL as text, without a trailing slash (the "Origin" header value).
    [[nodiscard]] QString baseText() const;
};
