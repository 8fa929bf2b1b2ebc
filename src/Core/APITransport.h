#pragma once

#include "LifetimeGuard.h"
#include "RequestScope.h"
#include "Settings.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CookieStore;
class QNetworkAccessManager;
class QObject;
class QSslConfiguration;

/// The most bytes a reply body may hold; the client stops reading a reply the moment it passes. A 2xx reply
/// is held to its path's entry (the path without its query, exactly) or to `success`; any other status to
/// `failure`, whose page is only read for a message.
struct ReplyLimits {
    QList<std::pair<QString, qint64>> paths;
    qint64 success = 0;
    qint64 failure = 0;

    [[nodiscard]] qint64 forReply(const QString &path, int status) const;
};

/// An HTTP reply as the transport hands it on.
struct RawReply {
    int status = 0;
    std::optional<QString> location; ///< the "Location" header as sent
    QByteArray body;
};

/// Where a streamed read's 2xx body goes, piece by piece as it arrives, on the client's thread. Any other
/// status is read whole, as for every request.
struct BodySink {
    std::function<void(QByteArrayView)> feed;
    /// The request goes out once more after a transfer failure: what was fed so far is void.
    std::function<void()> restart;
};

[[nodiscard]] inline bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

/// A call ends early when its client went away or its scope was cancelled while it waited.
void ensureLive(const LifetimeToken &alive, const RequestScope &scope);

/**
 * The client's wire: its one QNetworkAccessManager (no redirects followed, its cookie jar), the TLS trust,
 * the request every call starts from, and the pipeline that sends it: reply limits, the idle time-out and the
 * cap on a whole transfer, the one retry of a read, and the words the user reads for a failed transfer.
 * Part of the client, on its thread; it lives exactly as long as the client whose token it holds.
 */
class APITransport
{
public:
    using Query = QMap<QString, QString>;

    /// The manager is a child of owner; owner ends the token first thing in its destructor.
    APITransport(const Settings &settings, QObject *owner, LifetimeToken ownerAlive);

    /// The client's table: the card export fits 1,000,000 cards, every other reply far less.
    [[nodiscard]] static ReplyLimits standardReplyLimits();
    /// See APIClient::prepareTls.
    static void prepareTls(const QString &extraCaFile);
    /// See APIClient::preconnect.
    void preconnect();

    [[nodiscard]] QNetworkAccessManager *network() const { return m_network; }
    [[nodiscard]] CookieStore *cookieStore() const { return m_cookies; }

    /// The request URL for a path and query; throws APIError::server when it would not address the back end.
    [[nodiscard]] QUrl url(const QString &path, const Query &query = {}) const;
    /// The base URL with the path appended as path components (characters a path may not hold are encoded).
    [[nodiscard]] QUrl pathURL(const QString &path) const;
    /// A request with the headers, cache rule, time-out and TLS trust every request carries.
    [[nodiscard]] QNetworkRequest makeRequest(const QUrl &url) const;

    /// Sends under the scope, tells the reply observer, and resends a retryable request once after a transfer
    /// failure. With a sink a 2xx body goes to it as it arrives (under the same limit) and the reply's body
    /// stays empty.
    QCoro::Task<RawReply> perform(QNetworkRequest request, QByteArray method, QByteArray body, bool retryable,
                                  RequestScope scope, std::shared_ptr<BodySink> sink = {});
    /// Called after every reply that came (the client notes the cookies it set).
    void setReplyObserver(std::function<void()> observer) { m_replyObserver = std::move(observer); }
    /// Every call still waiting resumes now and ends as cancelled.
    void abortAll();

    void setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds total);
    void setReplyLimits(ReplyLimits limits) { m_limits = std::move(limits); }
    [[nodiscard]] const ReplyLimits &replyLimits() const { return m_limits; }

private:
    /// Made on the first request: reading the system CA store is slow and the first frame does not need it.
    [[nodiscard]] const QSslConfiguration &ssl() const;

    Settings m_settings;
    LifetimeToken m_ownerAlive;
    QNetworkAccessManager *m_network = nullptr;
    CookieStore *m_cookies = nullptr;
    QByteArray m_userAgent;
    mutable std::shared_ptr<QSslConfiguration> m_ssl;
    std::chrono::milliseconds m_idleTimeout{25000};
    std::chrono::milliseconds m_totalTimeout{45000};
    ReplyLimits m_limits = standardReplyLimits();
    std::function<void()> m_replyObserver;
};
