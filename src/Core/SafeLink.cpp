/*
 * Answers whether a URL may be opened: payment schemes pass on the scheme alone, while anything
 * else must be https with a host matching the list built from the settings.
 */
#include "SafeLink.h"

const QStringList &SafeLink::paymentSchemes()
{
    static const QStringList schemes{QStringLiteral("weixin"), QStringLiteral("alipays"), QStringLiteral("alipayqr")};
    return schemes;
}

QStringList SafeLink::allowedDomains(const Settings &settings)
{
    QStringList domains;
    domains.append(settings.baseUrl.host().toLower());
    for (const QString &d : settings.paymentDomains)
        domains.append(d.trimmed().toLower());
    // An empty domain would let any host ending in "." through.
    domains.removeAll(QString());
    return domains;
}

bool SafeLink::allowed(const QUrl &url, const Settings &settings)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    if (paymentSchemes().contains(scheme))
        return true;
    if (scheme != u"https")
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    const QStringList domains = allowedDomains(settings);
    for (const QString &domain : domains) {
        // The added dot ties the match to a label boundary: with example.com allowed,
        // pay.example.com passes and badexample.com does not.
        if (host == domain || host.endsWith(u'.' + domain))
            return true;
    }
    return false;
}
