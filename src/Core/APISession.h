#pragma once

#include "LifetimeGuard.h"
#include "RequestScope.h"

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class CookieStore;

/// One saved cookie: what the session store keeps in secure storage.
struct CookieSnapshot {
    QString name;
    QString value;
    std::optional<double> expires; ///< seconds since 1970 (UTC); none for a session cookie

    friend bool operator==(const CookieSnapshot &, const CookieSnapshot &) = default;

    /// The stored form: a JSON array of {"name", "value"[, "expires"]}.
    [[nodiscard]] static QByteArray encodeList(const QList<CookieSnapshot> &list);
    /// Reads the stored form; none when it is not an array of valid objects.
    [[nodiscard]] static std::optional<QList<CookieSnapshot>> decodeList(const QByteArray &json);
};

/**
 * The client's side of the signed-in session: the service's cookies in the jar (noticed when they change,
 * saved and restored) and the CSRF token every write carries, taken from its cookie or from an administration
 * page and kept until the session changes. Part of the client, on its thread.
 */
class APISession
{
public:
    /// Reads one administration page as text under the scope; throws as the client's reads do.
    using PageReader = std::function<QCoro::Task<QString>(RequestScope scope, QString path)>;

    /// root is the base URL itself (path "/"): the cookies the jar would send there are the service's.
    APISession(CookieStore *cookies, QUrl root, LifetimeToken owner);

    /// The token: the one kept, else the "csrf_token" cookie, else the meta tag of the first administration
    /// page that has one; a value that may not go into a header counts as none. A lost sign-in and a
    /// cancellation end the lookup; any other failed page is passed over.
    QCoro::Task<QString> token(RequestScope scope, PageReader readPage);
    /// The next write looks the token up again.
    void invalidateToken() { m_token.reset(); }

    /// The token of the page's "csrf-token" meta tag (name before content, any letter case); none when the page
    /// has none or its token may not be sent.
    [[nodiscard]] static std::optional<QString> tokenFromPage(const QString &html);

    /// Posts the cookie-change notification when the service's cookie names or values changed.
    void rememberCookies();
    [[nodiscard]] QList<CookieSnapshot> snapshot() const;
    /// Puts saved cookies back as the service set them (its host, path "/", Secure, SameSite=Lax); a cookie
    /// that could not stand in a Cookie header, or that would come back under another name, is left out.
    void restore(const QList<CookieSnapshot> &snapshots);
    /// Drops the service's cookies and the token.
    void clear();

private:
    /// The cookies the jar would send to the base URL itself.
    [[nodiscard]] QList<QNetworkCookie> serviceCookies() const;

    CookieStore *m_cookies;
    QUrl m_root;
    LifetimeToken m_owner;
    std::optional<QString> m_token;
    QString m_lastCookieSignature;
};
