#pragma once

#include <QNetworkCookieJar>

/// The client's cookie jar: the one store of the service's session cookies.
class CookieStore : public QNetworkCookieJar
{
    Q_OBJECT
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    /// Every cookie held, in the jar's order.
    [[nodiscard]] QList<QNetworkCookie> cookies() const { return allCookies(); }
    /// Deletes every cookie that would be sent to url; gives how many were removed.
    int removeCookiesFor(const QUrl &url);
};
