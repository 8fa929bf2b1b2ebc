#pragma once

#include <QByteArray>
#include <QNetworkCookieJar>
#include <QString>

#include <optional>

class QNetworkReply;

/**
 * The client's cookie jar: the one store of the service's session cookies, bounded so that no reply can make
 * the Cookie header too large for the service to accept. Cookies past the bounds are never stored, so they are
 * never sent and never saved either.
 */
class CookieStore : public QNetworkCookieJar
{
    Q_OBJECT
public:
    /// Name, value and attributes of one cookie (RFC 6265, 6.1); a larger cookie is dropped.
    static constexpr qsizetype MaxCookieBytes = 4096;
    /// The whole "Cookie: ..." line a request carries: a common server default.
    static constexpr qsizetype MaxHeaderBytes = 8192;
    /// Cookies held at once.
    static constexpr int MaxCookies = 50;
    /// Past either, a reply's cookies are a flood: it is refused whole, and the reply with it.
    static constexpr int MaxReplyCookies = 100;
    static constexpr qsizetype MaxReplyCookieBytes = 64 * 1024;

    using QNetworkCookieJar::QNetworkCookieJar;

    /// Every cookie held, in the jar's order.
    [[nodiscard]] QList<QNetworkCookie> cookies() const { return allCookies(); }
    /// Deletes every cookie that would be sent to url; gives how many were removed.
    int removeCookiesFor(const QUrl &url);

    /// The service's own cookies: the sign-in's session and the CSRF token. They are kept before any other.
    [[nodiscard]] static bool isServiceCookie(const QByteArray &name);
    /// What a cookie counts against MaxCookieBytes: name, value and its attributes as a Set-Cookie line.
    [[nodiscard]] static qsizetype cookieBytes(const QNetworkCookie &cookie);

    /// Stores the cookies a reply from url set, within the bounds; refuses a flood whole.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;
    /// Also the way saved cookies come back: held to the same bounds.
    bool insertCookie(const QNetworkCookie &cookie) override;

    /// Why a reply must not be read any further, from its headers alone: Qt's parser refused its header section
    /// (over 100 fields, or a field or section too large; the reply is then left with no header at all and waits
    /// for the connection to close), or its Set-Cookie headers pass MaxReplyCookies or MaxReplyCookieBytes.
    [[nodiscard]] static std::optional<QString> headerRefusal(const QNetworkReply &reply);
    /// Ends reply as soon as its headers give a headerRefusal, instead of after the time-out.
    static void refuseHeaderFloods(QNetworkReply *reply);
    /// The refusal that ended reply, if refuseHeaderFloods ended it.
    [[nodiscard]] static std::optional<QString> refusal(const QNetworkReply &reply);

private:
    /// Makes the jar the bounded merge of what it holds and the incoming cookies (already checked for url).
    bool merge(const QList<QNetworkCookie> &incoming);
};
