// A reply's status and "Location" header as the client judges them: the lost-sign-in check every reply
// passes, and the sign-in's own success rule. The first byte picks the status; a second byte of 0 means no
// "Location" header, else the rest is its raw value.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "APIError.h"

#include <array>

/// The client's private checks, reached through the friend it declares.
class APIClientPrivate
{
public:
    /// True when the reply counts as a lost sign-in; false when it passes.
    static bool lostSignIn(int status, const std::optional<QString> &location)
    {
        try {
            APIClient::checkAuthentication(status, location);
            return false;
        } catch (const APIError &e) {
            FUZZ_CHECK(e.isNotAuthenticated()); // the check throws nothing else
            return true;
        }
    }

    template<typename Client>
    static constexpr bool hasSignInRule = requires(int status, std::optional<QString> location)
    {
        Client::signInAccepted(status, location);
    };

    template<typename Client>
    static std::optional<bool> signInAccepted(int status, const std::optional<QString> &location)
    {
        if constexpr (hasSignInRule<Client>)
            return Client::signInAccepted(status, location);
        return std::nullopt; // the rule still lives inside the sign-in coroutine
    }
};

namespace {

constexpr std::array<int, 16> statuses{302, 301, 303, 307, 308, 300, 399, 304, 200, 204, 401, 403, 400, 500, 299, 0};

bool contains(const QString &text, const char *part) { return text.contains(QLatin1String(part), Qt::CaseSensitive); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool told = std::fprintf(stderr, "fuzz_location: %s\n",
                                          APIClientPrivate::hasSignInRule<APIClient>
                                              ? "the lost-sign-in check and the sign-in's rule"
                                              : "the lost-sign-in check only (no APIClient::signInAccepted)");
    (void)told;
    if (size < 2)
        return 0;
    const int status = statuses[data[0] % statuses.size()];
    std::optional<QString> location;
    if (data[1] != 0)
        location = QString::fromUtf8(fuzzBytes(data + 1, size - 1)); // as the client reads the header

    const bool redirect = status >= 300 && status <= 399;
    const bool toSignIn = location && (contains(*location, "/admin/login") || contains(*location, "/login"));
    FUZZ_CHECK(APIClientPrivate::lostSignIn(status, location) == (status == 401 || (redirect && toSignIn)));

    // The sign-in succeeds only on a 302 to the administration that names no sign-in page; such a reply
    // never also reads as a lost sign-in.
    const QString value = location.value_or(QString());
    const bool accepted = status == 302 && contains(value, "/admin") && !contains(value, "login");
    if (accepted)
        FUZZ_CHECK(!APIClientPrivate::lostSignIn(status, location));
    if (const auto actual = APIClientPrivate::signInAccepted<APIClient>(status, location))
        FUZZ_CHECK(*actual == accepted);
    return 0;
}
