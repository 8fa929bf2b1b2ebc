// What the session store keeps in secure storage and reads back at start: the saved cookie list (decoded,
// then restored into the client's jar) and the remembered sign-in name.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "CookieStore.h"
#include "DeviceIdentity.h"

#include <QNetworkCookie>

namespace {

APIClient &client()
{
    static APIClient *instance = [] {
        Settings settings;
        settings.baseUrl = QUrl(QStringLiteral("https://console.vantrel.example"));
        return new APIClient(settings);
    }();
    return *instance;
}

void restore(const QList<CookieSnapshot> &list)
{
    APIClient &api = client();
    api.restoreCookies(list);
    // Only cookies of the saved list come back, with their names and values unchanged.
    for (const CookieSnapshot &held : api.cookieSnapshot()) {
        const bool saved = std::any_of(list.cbegin(), list.cend(), [&held](const CookieSnapshot &s) {
            return s.name == held.name && s.value == held.value;
        });
        FUZZ_CHECK(saved);
    }
    api.clearSession();
    FUZZ_CHECK(api.cookieSnapshot().isEmpty());
    // Expired cookies stay in the jar after clearSession; clear them so that runs do not pile them up.
    for (const QNetworkCookie &cookie : api.cookieStore()->cookies())
        api.cookieStore()->deleteCookie(cookie);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    if (const auto list = CookieSnapshot::decodeList(bytes)) {
        FUZZ_CHECK(CookieSnapshot::decodeList(CookieSnapshot::encodeList(*list)) == list);
        restore(*list);
    }
    if (const auto saved = CredentialVault::decode(QString::fromUtf8(bytes))) {
        FUZZ_CHECK(!saved->username.isEmpty());
        FUZZ_CHECK(CredentialVault::decode(QString::fromUtf8(CredentialVault::encode(*saved))) == saved);
    }
    return 0;
}
