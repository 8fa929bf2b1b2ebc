#pragma once

#include "BillingModels.h"
#include "CardModels.h"
#include "DashboardModels.h"
#include "LoadableViewModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * The dashboard's figures: statistics, subscription, card counts by status and unread feedback, loaded
 * together and published together, plus whether the account is a super-administrator (from its profile,
 * which may fail without harm).
 */
class DashboardViewModel : public LoadableViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DashboardStats stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(SubscriptionStatus subscription READ subscription NOTIFY subscriptionChanged)
    Q_PROPERTY(CardStatusCounts counts READ counts NOTIFY countsChanged)
    Q_PROPERTY(qint64 unreadFeedback READ unreadFeedback NOTIFY unreadFeedbackChanged)
    /// The count as digits: a JavaScript number rounds counts beyond 2^53.
    Q_PROPERTY(QString unreadFeedbackText READ unreadFeedbackText NOTIFY unreadFeedbackChanged)
    Q_PROPERTY(bool isSuperadmin READ isSuperadmin NOTIFY isSuperadminChanged)

public:
    static constexpr const char *StatsPath = "/admin/custom_dashboard/data";
    static constexpr const char *SubscriptionPath = "/api/billing/status";
    static constexpr const char *CountsPath = "/admin/card/status_counts";
    static constexpr const char *UnreadPath = "/admin/feedback_unread_count";
    static constexpr const char *ProfilePath = "/api/desktop/me";

    explicit DashboardViewModel(QObject *parent = nullptr);
    ~DashboardViewModel() override;

    [[nodiscard]] DashboardStats stats() const { return m_stats; }
    [[nodiscard]] SubscriptionStatus subscription() const { return m_subscription; }
    [[nodiscard]] CardStatusCounts counts() const { return m_counts; }
    [[nodiscard]] qint64 unreadFeedback() const { return m_unreadFeedback; }
    [[nodiscard]] QString unreadFeedbackText() const { return QString::number(m_unreadFeedback); }
    [[nodiscard]] bool isSuperadmin() const { return m_isSuperadmin; }

    /// The profile reply as a JSON object; none for anything else (a page, an array, bad JSON).
    [[nodiscard]] static std::optional<QJsonObject> profileObject(const QByteArray &body);
    /// True only for a profile whose "role" is the text "superadmin", exactly.
    [[nodiscard]] static bool isSuperadminProfile(const std::optional<QJsonObject> &profile);

    /// The tab was selected: loads while no load has succeeded yet.
    Q_INVOKABLE void tabBecameCurrent();
    /// Another tab was selected: the load the tab's selection started, if still running and nothing has
    /// loaded yet, is abandoned (requests aborted, nothing shown), so the next selection loads again.
    Q_INVOKABLE void tabLeft();

Q_SIGNALS:
    void statsChanged();
    void subscriptionChanged();
    void countsChanged();
    void unreadFeedbackChanged();
    void isSuperadminChanged();

protected:
    QCoro::Task<Publish> fetch() override;

private:
    DashboardStats m_stats;
    SubscriptionStatus m_subscription = SubscriptionStatus::unknown();
    CardStatusCounts m_counts;
    qint64 m_unreadFeedback = 0;
    bool m_isSuperadmin = false;
    /// The load the last selection started; none when it started none.
    std::optional<LifetimeToken> m_appearance;
};
