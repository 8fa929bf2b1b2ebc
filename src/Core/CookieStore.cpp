#include "CookieStore.h"

#include <QNetworkCookie>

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
