// The outside links the console may open: the allow check every opener goes through (installed as the
// application installs it), and the update prompt's resolving of an update link against the base URL.
#include "FuzzSupport.h"

#include "LinkOpener.h"
#include "SafeLink.h"
#include "UpdatePrompt.h"

namespace {

const Settings &settings()
{
    static const Settings s = [] {
        Settings built;
        built.baseUrl = QUrl(QStringLiteral("https://console.vantrel.example"));
        built.paymentDomains = {QStringLiteral("alipay.com"), QStringLiteral(" Xunhupay.com "),
                                QStringLiteral("weixin.qq.com"), QStringLiteral("wx.tenpay.com")};
        LinkOpener::setAllowCheck([built](const QUrl &url) { return SafeLink::allowed(url, built); });
        return built;
    }();
    return s;
}

bool paymentScheme(const QString &scheme)
{
    return scheme == u"weixin" || scheme == u"alipays" || scheme == u"alipayqr";
}

/// The host is one of the allowed domains or lies under one, label by label.
bool allowedHost(const QString &host)
{
    for (const char *domain :
         {"console.vantrel.example", "alipay.com", "xunhupay.com", "weixin.qq.com", "wx.tenpay.com"}) {
        const QString d = QString::fromLatin1(domain);
        if (host == d || (host.size() > d.size() && host.endsWith(d) && host[host.size() - d.size() - 1] == u'.'))
            return true;
    }
    return false;
}

/// What an allowed link may be: a payment app's scheme, or https to an allowed host that stays the same
/// when the link is written out and read again (the system's opener gets the written form).
void checkAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (paymentScheme(scheme))
        return;
    FUZZ_CHECK(scheme == u"https");
    const QString host = url.host().toLower();
    FUZZ_CHECK(!host.isEmpty() && allowedHost(host));
    // An invalid link may still carry a scheme and host; the opener refuses it (checked in checkLink).
    if (!url.isValid())
        return;
    const QUrl written(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    FUZZ_CHECK(written.scheme().toLower() == u"https" && written.host().toLower() == host);
}

void checkLink(const QString &raw)
{
    for (const QUrl &url : {QUrl(raw), QUrl(raw, QUrl::StrictMode)}) {
        const bool allowed = SafeLink::allowed(url, settings());
        if (allowed)
            checkAllowed(url);
        FUZZ_CHECK(LinkOpener::isAllowed(url) == (allowed && url.isValid()));
    }
}

void checkUpdateLink(const QString &raw)
{
    const QUrl &base = settings().baseUrl;
    const std::optional<QUrl> resolved = UpdatePrompt::resolveLink(raw, base);
    if (resolved) {
        const QString scheme = resolved->scheme();
        FUZZ_CHECK(resolved->isValid() && (scheme == u"http" || scheme == u"https"));
        if (raw.startsWith(u'/')) {
            // A path on the back end never names another host, whatever follows the slash.
            FUZZ_CHECK(scheme == u"https" && resolved->host() == base.host() && resolved->port() == base.port());
            FUZZ_CHECK(resolved->userInfo().isEmpty());
        }
    }
    if (!raw.startsWith(u'/') && !raw.startsWith(QLatin1String("http://"))
        && !raw.startsWith(QLatin1String("https://")))
        FUZZ_CHECK(!resolved);

    const UpdatePrompt::Decision decision = UpdatePrompt::decide(raw, settings());
    switch (decision.kind) {
    case UpdatePrompt::Decision::Open:
        FUZZ_CHECK(SafeLink::allowed(decision.url, settings()));
        checkAllowed(decision.url);
        FUZZ_CHECK(decision.url.scheme() == u"https");
        break;
    case UpdatePrompt::Decision::Copy: FUZZ_CHECK(!decision.text.isEmpty()); break;
    case UpdatePrompt::Decision::Nothing: FUZZ_CHECK(raw.trimmed().isEmpty()); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString raw = QString::fromUtf8(fuzzBytes(data, size));
    checkLink(raw);
    checkLink(raw.trimmed());
    checkUpdateLink(raw);
    return 0;
}
