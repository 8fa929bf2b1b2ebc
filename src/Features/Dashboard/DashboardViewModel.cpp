#include "DashboardViewModel.h"

#include "APIClient.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <exception>
#include <utility>

namespace {

QString path(const char *p) { return QString::fromLatin1(p); }

/// The profile, or none whatever went wrong: it only decides the super-administrator flag.
QCoro::Task<std::optional<QJsonObject>> readProfile(ScopedClient api)
{
    const Outcome<QByteArray> body = co_await settle(api.getData(path(DashboardViewModel::ProfilePath)));
    if (body.error)
        co_return std::nullopt;
    co_return DashboardViewModel::profileObject(*body.value);
}

} // namespace

DashboardViewModel::DashboardViewModel(QObject *parent) : LoadableViewModel(parent) {}

DashboardViewModel::~DashboardViewModel() = default;

void DashboardViewModel::tabBecameCurrent()
{
    // The load runs up to its requests before loadIfNeeded() returns: the token is this load's.
    if (loadIfNeeded())
        m_appearance = currentLoad();
}

void DashboardViewModel::tabLeft()
{
    // Only the selection's own load, and only before a first success: a refresh or a retry runs on.
    const std::optional<LifetimeToken> appearance = std::exchange(m_appearance, std::nullopt);
    if (appearance && *appearance && !hasLoadedOnce())
        abandonLoad(); // the load ends before this returns
}

std::optional<QJsonObject> DashboardViewModel::profileObject(const QByteArray &body)
{
    if (!APIClient::looksLikeJSON(body))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool DashboardViewModel::isSuperadminProfile(const std::optional<QJsonObject> &profile)
{
    if (!profile)
        return false;
    const QJsonValue role = profile->value(QLatin1String("role"));
    return role.isString() && role.toString() == QLatin1String("superadmin");
}

QCoro::Task<LoadableViewModel::Publish> DashboardViewModel::fetch()
{
    const ScopedClient api = loadRequests();
    QCoro::Task<DashboardStats> statsTask = api.getJSON<DashboardStats>(path(StatsPath));
    QCoro::Task<SubscriptionStatus> subscriptionTask = api.getJSON<SubscriptionStatus>(path(SubscriptionPath));
    QCoro::Task<CardStatusCounts> countsTask = api.getJSON<CardStatusCounts>(path(CountsPath));
    QCoro::Task<UnreadCount> unreadTask = api.getJSON<UnreadCount>(path(UnreadPath));
    QCoro::Task<std::optional<QJsonObject>> profileTask = readProfile(api);

    // Taken in this order, which decides the failure reported when several fail.
    auto [stats, subscription, counts, unread,
          profile] = co_await api.all(std::move(statsTask), std::move(subscriptionTask), std::move(countsTask),
                                      std::move(unreadTask), std::move(profileTask));

    const bool superadmin = isSuperadminProfile(profile);
    // Run by the base only while this model lives, after it has cleared the error and marked the load.
    co_return [this, stats = stats, subscription = subscription, counts = counts, unread = unread.count, superadmin] {
        const bool statsChanged_ = !(m_stats == stats);
        const bool subscriptionChanged_ = !(m_subscription == subscription);
        const bool countsChanged_ = !(m_counts == counts);
        const bool unreadChanged_ = m_unreadFeedback != unread;
        const bool superadminChanged_ = m_isSuperadmin != superadmin;
        m_stats = stats;
        m_subscription = subscription;
        m_counts = counts;
        m_unreadFeedback = unread;
        m_isSuperadmin = superadmin;
        if (statsChanged_)
            Q_EMIT statsChanged();
        if (subscriptionChanged_)
            Q_EMIT subscriptionChanged();
        if (countsChanged_)
            Q_EMIT countsChanged();
        if (unreadChanged_)
            Q_EMIT unreadFeedbackChanged();
        if (superadminChanged_)
            Q_EMIT isSuperadminChanged();
    };
}
