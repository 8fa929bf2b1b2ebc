#pragma once

#include "BillingModels.h"
#include "CardModels.h"
#include "DashboardModels.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/**
 * What the dashboard's cards show, worked out from the model's records: texts, shares and the two grids of
 * actions. Counts become plain decimal text here, so a 64-bit figure reaches the screen digit for digit.
 * The record arguments also take a JSON-like map, read as the back end's reply would be (the screen
 * galleries draw from such maps).
 */
class DashboardFigures : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The quick-action grid: {title, icon, kind ("tab", "announcements", "ops"), tab (AppTab), opsTab}.
    Q_PROPERTY(QVariantList quickActions READ quickActions CONSTANT)
    /// The super-administrator grid, rows as in quickActions (kind "ops").
    Q_PROPERTY(QVariantList superadminActions READ superadminActions CONSTANT)

public:
    explicit DashboardFigures(QObject *parent = nullptr);

    /// "月卡订阅", "季卡订阅", "年卡订阅"; "订阅状态" for ""; any other plan as it stands.
    [[nodiscard]] static QString planName(const QString &plan);
    /// 30, 90 or 365 days for the three known plans; 30 for any other.
    [[nodiscard]] static int planTotalDays(const QString &plan);
    /// The part of the plan left: min(1, max(days, 0) / total days), 0 without a plan length.
    [[nodiscard]] static double progress(qint64 daysLeft, const QString &plan);
    /// count / all, 0 when all is not positive; above 1 when the back end counts so.
    [[nodiscard]] static double share(qint64 count, qint64 all);
    /// "—" without a total, "<0.1%" for a sliver, else one decimal ("12.5%", "0.0%").
    [[nodiscard]] static QString percentText(double share, qint64 all);

    /// The subscription card: {title, days, unit, pillText, pillColor, progress, expiry}.
    [[nodiscard]] Q_INVOKABLE QVariantMap subscriptionCard(const QVariant &subscription) const;
    /// The highlight card and tiles: each count as text, and the caption.
    [[nodiscard]] Q_INVOKABLE QVariantMap statTexts(const QVariant &stats) const;
    /// The four status rows in order: {status, label, color, count, share, percent}.
    [[nodiscard]] Q_INVOKABLE QVariantList statusRows(const QVariant &counts) const;
    /// "有 <n> 条未读反馈待处理" from the count's digits, or "" when there is nothing unread.
    [[nodiscard]] Q_INVOKABLE QString feedbackText(const QVariant &unread) const;

    [[nodiscard]] static QVariantList quickActions();
    [[nodiscard]] static QVariantList superadminActions();

    [[nodiscard]] static SubscriptionStatus toSubscription(const QVariant &value);
    [[nodiscard]] static DashboardStats toStats(const QVariant &value);
    [[nodiscard]] static CardStatusCounts toCounts(const QVariant &value);
};
