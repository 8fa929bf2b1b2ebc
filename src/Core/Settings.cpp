/*
 * Turns the build's configuration macros into a Settings value and derives the back end's text
 * form from its URL.
 */
#include "Settings.h"

#include "BuildConfig.h"

Settings Settings::fromBuild()
{
    Settings s;
    s.baseUrl = QUrl(QStringLiteral(VANTREL_BASE_URL));
    s.extraCaFile = QStringLiteral(VANTREL_EXTRA_CA_FILE);
    s.keychainService = QStringLiteral(VANTREL_KEYCHAIN_SERVICE);
    // Empty parts are dropped, so "a;;b;" gives just "a" and "b".
    s.paymentDomains = QStringLiteral(VANTREL_PAYMENT_DOMAINS).split(u';', Qt::SkipEmptyParts);
    s.uaProduct = QStringLiteral(VANTREL_UA_PRODUCT);
    s.appVersion = QStringLiteral(VANTREL_APP_VERSION);
    return s;
}

QString Settings::baseText() const
{
    QString t = baseUrl.toString(QUrl::FullyEncoded);
    while (t.endsWith(u'/'))
        t.chop(1);
    return t;
}
