#pragma once

#include "Settings.h"

#include <QStringList>
#include <QUrl>

/// Decides whether an outside link may be opened: payment-app schemes, or https to an allowed domain.
class SafeLink
{
public:
    /// "weixin", "alipays", "alipayqr".
    [[nodiscard]] static const QStringList &paymentSchemes();
    /// The host of the base URL first, then the payment web domains, lower-cased.
    [[nodiscard]] static QStringList allowedDomains(const Settings &settings);
    /// A domain allows itself and every subdomain, never a host that merely ends with the same letters.
    [[nodiscard]] static bool allowed(const QUrl &url, const Settings &settings);
    [[nodiscard]] static bool allowed(const QUrl &url) { return allowed(url, Settings::fromBuild()); }
};
