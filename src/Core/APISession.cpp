#include "APISession.h"

#include "APIEncoding.h"
#include "APIError.h"
#include "APITransport.h"
#include "CookieStore.h"
#include "HTMLScraper.h"
#include "Logging.h"
#include "Notifications.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

/// A saved expiry (seconds since 1970) as a UTC date, held to ±100 million days so that no cast overflows;
/// none for NaN.
std::optional<QDateTime> expiryDate(double seconds)
{
    if (std::isnan(seconds))
        return std::nullopt;
    constexpr double limitMs = 8.64e15;
    const double ms = std::clamp(seconds * 1000.0, -limitMs, limitMs);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
}

APIError noToken() { return APIError::server(QStringLiteral("无法获取 CSRF 令牌")); }

} // namespace

// ---- CookieSnapshot

QByteArray CookieSnapshot::encodeList(const QList<CookieSnapshot> &list)
{
    QJsonArray array;
    for (const CookieSnapshot &snapshot : list) {
        QJsonObject object{{QStringLiteral("name"), snapshot.name}, {QStringLiteral("value"), snapshot.value}};
        if (snapshot.expires)
            object.insert(QStringLiteral("expires"), *snapshot.expires);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<CookieSnapshot>> CookieSnapshot::decodeList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<CookieSnapshot> list;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue value = object.value(QLatin1String("value"));
        const QJsonValue expires = object.value(QLatin1String("expires"));
        if (!name.isString() || !value.isString())
            return std::nullopt;
        CookieSnapshot snapshot{name.toString(), value.toString(), std::nullopt};
        if (expires.isDouble())
            snapshot.expires = expires.toDouble();
        else if (!expires.isUndefined() && !expires.isNull())
            return std::nullopt;
        list.append(snapshot);
    }
    return list;
}

// ---- APISession

APISession::APISession(CookieStore *cookies, QUrl root, LifetimeToken owner)
    : m_cookies(cookies)
    , m_root(std::move(root))
    , m_owner(std::move(owner))
{}

QCoro::Task<QString> APISession::token(RequestScope scope, PageReader readPage)
{
    // QCoro moves from a co_returned lvalue: hand back copies, never the member itself.
    if (m_token)
        co_return QString(*m_token);

    const QList<QNetworkCookie> cookies = serviceCookies();
    const auto cookie = std::find_if(cookies.cbegin(), cookies.cend(),
                                     [](const QNetworkCookie &c) { return c.name() == "csrf_token"; });
    if (cookie != cookies.cend() && !cookie->value().isEmpty()) {
        // A value that may not be sent counts as none, as on a page: the pages are read instead.
        const QString value = QString::fromUtf8(cookie->value());
        if (api_encoding::isHeaderSafe(value)) {
            m_token = value;
            co_return QString(*m_token);
        }
        qCInfo(lcSession) << "the csrf_token cookie holds characters a header may not carry; reading the pages";
    }

    const LifetimeToken alive = m_owner;
    for (const char *page :
         {"/admin/billing_center", "/admin/card/batch_create", "/admin/card/import", "/admin/card/list"}) {
        QString html;
        try {
            html = co_await readPage(scope, QString::fromLatin1(page));
        } catch (const APIError &e) {
            if (e.isNotAuthenticated() || e.isCancelled())
                throw;
            continue; // a page that fails to load is passed over
        }
        ensureLive(alive, scope);
        // A page whose token may not be sent yields none, like a page without the tag.
        if (const std::optional<QString> found = tokenFromPage(html)) {
            m_token = *found;
            co_return *found;
        }
    }
    throw noToken();
}

std::optional<QString> APISession::tokenFromPage(const QString &html)
{
    std::optional<QString> token = HTMLScraper::metaContent(html, QLatin1String("csrf-token"));
    if (!token || !api_encoding::isHeaderSafe(*token))
        return std::nullopt;
    return token;
}

QList<QNetworkCookie> APISession::serviceCookies() const { return m_cookies->cookiesForUrl(m_root); }

void APISession::rememberCookies()
{
    const QList<QNetworkCookie> cookies = serviceCookies();
    if (cookies.isEmpty())
        return;
    // UTF-8 bytes sort in code-point order; only names and values count.
    QList<QByteArray> pairs;
    pairs.reserve(cookies.size());
    for (const QNetworkCookie &cookie : cookies)
        pairs.append(cookie.name() + '=' + cookie.value());
    std::sort(pairs.begin(), pairs.end());
    const QString signature = QString::fromUtf8(pairs.join(';'));
    if (signature == m_lastCookieSignature)
        return;
    m_lastCookieSignature = signature;
    Notifications::instance().postSessionCookiesChanged();
}

QList<CookieSnapshot> APISession::snapshot() const
{
    QList<CookieSnapshot> list;
    const QList<QNetworkCookie> cookies = serviceCookies();
    for (const QNetworkCookie &cookie : cookies) {
        CookieSnapshot snapshot{QString::fromUtf8(cookie.name()), QString::fromUtf8(cookie.value()), std::nullopt};
        if (!cookie.isSessionCookie())
            snapshot.expires = double(cookie.expirationDate().toMSecsSinceEpoch()) / 1000.0;
        list.append(snapshot);
    }
    return list;
}

void APISession::restore(const QList<CookieSnapshot> &snapshots)
{
    const QString host = m_root.host();
    int left = 0;
    for (const CookieSnapshot &snapshot : snapshots) {
        // A name or value that cannot stand in a Cookie header does not form a cookie.
        static const QRegularExpression badName(QStringLiteral(R"([\s;=,\x00-\x1f\x7f])"));
        static const QRegularExpression badValue(QStringLiteral(R"([;\x00-\x1f\x7f])"));
        // A lone surrogate has no UTF-8 form: the cookie would come back under another name or value.
        const std::optional<QDateTime> expires = snapshot.expires ? expiryDate(*snapshot.expires) : std::nullopt;
        if (snapshot.name.isEmpty() || snapshot.name.contains(badName) || snapshot.value.contains(badValue)
            || !snapshot.name.isValidUtf16() || !snapshot.value.isValidUtf16() || (snapshot.expires && !expires)) {
            ++left;
            continue;
        }
        QNetworkCookie cookie(snapshot.name.toUtf8(), snapshot.value.toUtf8());
        cookie.setDomain(host);
        cookie.setPath(QStringLiteral("/"));
        cookie.setSecure(true);
        cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
        if (expires)
            cookie.setExpirationDate(*expires);
        m_cookies->insertCookie(cookie);
    }
    // Counts only: a saved cookie's name or value never goes to the log.
    if (left > 0)
        qCDebug(lcSession) << "restored" << snapshots.size() - left << "saved cookies;" << left
                           << "could not be restored";
}

void APISession::clear()
{
    m_cookies->removeCookiesFor(m_root);
    m_token.reset();
}
