#include "CookieStore.h"

#include "Logging.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QNetworkReply>

#include <algorithm>

namespace {

/// "Cookie: " before the pairs, "; " between them.
constexpr qsizetype HeaderPrefixBytes = 8;
constexpr qsizetype SeparatorBytes = 2;

bool sameCookie(const QNetworkCookie &a, const QNetworkCookie &b)
{
    return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}

bool isExpired(const QNetworkCookie &cookie, const QDateTime &now)
{
    return !cookie.isSessionCookie() && cookie.expirationDate() < now;
}

/// One place in the merged jar: the cookie wanted there, and what it held before when a reply replaced it.
struct Slot {
    QNetworkCookie wanted;
    std::optional<QNetworkCookie> before;
    int rank = 0;          ///< 0: the service's own, 1: held before, 2: new
    bool incoming = false; ///< wanted came with this merge
    bool kept = false;
};

} // namespace

int CookieStore::removeCookiesFor(const QUrl &url)
{
    int removed = 0;
    const QList<QNetworkCookie> matching = cookiesForUrl(url);
    for (const QNetworkCookie &cookie : matching) {
        if (deleteCookie(cookie))
            ++removed;
    }
    return removed;
}

bool CookieStore::isServiceCookie(const QByteArray &name) { return name == "session" || name == "csrf_token"; }

qsizetype CookieStore::cookieBytes(const QNetworkCookie &cookie)
{
    return cookie.toRawForm(QNetworkCookie::Full).size();
}

bool CookieStore::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    // A flood is refused before any of it is looked at one by one.
    // How many and how large only: no name or value goes to the log.
    if (cookieList.size() > MaxReplyCookies) {
        qCDebug(lcSession) << "refused a reply's" << cookieList.size() << "cookies";
        return false;
    }
    qsizetype total = 0;
    for (const QNetworkCookie &cookie : cookieList)
        total += cookie.name().size() + cookie.value().size();
    if (total > MaxReplyCookieBytes) {
        qCDebug(lcSession) << "refused a reply's cookies of" << total << "bytes";
        return false;
    }

    QList<QNetworkCookie> incoming;
    incoming.reserve(cookieList.size());
    for (QNetworkCookie cookie : cookieList) {
        cookie.normalize(url);
        if (validateCookie(cookie, url))
            incoming.append(cookie);
    }
    return merge(incoming);
}

bool CookieStore::insertCookie(const QNetworkCookie &cookie) { return merge({cookie}); }

bool CookieStore::merge(const QList<QNetworkCookie> &incoming)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // At most MaxCookies held and MaxReplyCookies incoming: the linear look-ups below stay small.
    std::vector<Slot> places;
    const QList<QNetworkCookie> held = allCookies();
    places.reserve(held.size() + incoming.size());
    for (const QNetworkCookie &cookie : held) {
        if (!isExpired(cookie, now))
            places.push_back({cookie, std::nullopt, isServiceCookie(cookie.name()) ? 0 : 1, false, false});
    }

    for (const QNetworkCookie &cookie : incoming) {
        const auto same = std::find_if(places.begin(), places.end(),
                                       [&](const Slot &s) { return sameCookie(s.wanted, cookie); });
        if (isExpired(cookie, now)) {
            if (same != places.end())
                places.erase(same); // a deletion
            continue;
        }
        if (cookieBytes(cookie) > MaxCookieBytes)
            continue; // dropped; a cookie it would replace stays as it was
        Slot slot{cookie, std::nullopt, isServiceCookie(cookie.name()) ? 0 : 2, true, false};
        if (same != places.end()) {
            // A replacement keeps the place in line of the cookie held before, and falls back to it.
            slot.before = same->incoming ? same->before : std::optional(same->wanted);
            if (slot.before && slot.rank > 1)
                slot.rank = 1;
            places.erase(same);
        }
        // Like the base jar, a replaced cookie moves to the end.
        places.push_back(std::move(slot));
    }

    // The service's cookies first, then those held before, then new ones, each while it fits.
    std::vector<Slot *> order;
    order.reserve(places.size());
    for (Slot &s : places)
        order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [](const Slot *a, const Slot *b) { return a->rank < b->rank; });
    qsizetype header = HeaderPrefixBytes;
    int count = 0;
    const auto cost = [&count](const QNetworkCookie &c) {
        return c.name().size() + 1 + c.value().size() + (count > 0 ? SeparatorBytes : 0);
    };
    // Within 4096 bytes each, the session and its token always fit, as they come first.
    for (Slot *s : order) {
        if (count < MaxCookies && header + cost(s->wanted) <= MaxHeaderBytes) {
        } else if (count < MaxCookies && s->before && header + cost(*s->before) <= MaxHeaderBytes) {
            s->wanted = *s->before;
            s->incoming = false;
        } else {
            continue;
        }
        header += cost(s->wanted);
        ++count;
        s->kept = true;
    }

    QList<QNetworkCookie> result;
    result.reserve(count);
    bool added = false;
    for (const Slot &s : places) {
        if (!s.kept)
            continue;
        result.append(s.wanted);
        added = added || s.incoming;
    }
    setAllCookies(result);
    return added;
}

std::optional<QString> CookieStore::headerRefusal(const QNetworkReply &reply)
{
    static const QString text = QStringLiteral("服务器返回的响应头过多或过大，已停止读取");
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    // Every reply of the service carries at least its length or its transfer coding; Qt drops the whole header
    // section when it is past its limits, and then reads the body until the connection closes.
    const int code = status.toInt();
    const bool mayBeBare = (code >= 100 && code < 200) || code == 204 || code == 304;
    if (reply.rawHeaderList().isEmpty() && !mayBeBare)
        return text;
    // Qt joins a reply's Set-Cookie headers with line breaks.
    const QByteArray setCookies = reply.rawHeader("Set-Cookie");
    if (setCookies.size() > MaxReplyCookieBytes || setCookies.count('\n') >= MaxReplyCookies)
        return text;
    return std::nullopt;
}

namespace {
const char *const RefusalProperty = "vantrelHeaderRefusal";
}

void CookieStore::refuseHeaderFloods(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (const std::optional<QString> why = headerRefusal(*reply)) {
            reply->setProperty(RefusalProperty, *why);
            reply->abort();
        }
    });
}

std::optional<QString> CookieStore::refusal(const QNetworkReply &reply)
{
    const QVariant why = reply.property(RefusalProperty);
    return why.isValid() ? std::optional(why.toString()) : std::nullopt;
}
