/*
 * Turns the dashboard's records into maps, lists and text that QML can draw directly. Each card
 * method takes a loose QVariant, has one of the record converters read it through the shared
 * toRecord template, then formats the fields with the static helpers for plan length, share and
 * percent. The action grids take no input: they are fixed rows built by two small helpers. The
 * object holds no state, so the calls need no order and depend on their arguments alone.
 */
#include "DashboardFigures.h"

#include "AdminOpsSection.h"
#include "AppTab.h"
#include "Formatters.h"

#include <QJSValue>
#include <QJsonValue>

#include <algorithm>

namespace {

/// A record as the model holds it, or read from a JSON-like map the way the back end's reply is read.
template<typename T> T toRecord(const QVariant &value, T fallback = T())
{
    // The stored type must match exactly for the record to be taken out as it is; a value of
    // another type goes through JSON below.
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    // A JavaScript object arrives wrapped; unwrapped, it is a map like any other.
    const QVariant plain = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant()
                                                                               : value;
    // An undefined or empty value becomes JSON null here, which is not an object, so the caller
    // gets its fallback.
    const QJsonValue json = QJsonValue::fromVariant(plain);
    if (!json.isObject())
        return fallback;
    // A map whose fields cannot be read may throw from fromJson; the fallback is returned then, so
    // a bad map does not send an exception into the QML engine.
    try {
        return T::fromJson(json);
    } catch (...) {
        return fallback;
    }
}

QString digits(qint64 n) { return QString::number(n); }

// Builds one grid row. Rows that do not switch tabs keep the Dashboard default, so each row has
// the same five keys and QML can read them without testing for missing ones.
QVariantMap action(const char16_t *title, const char *icon, const char *kind, AppTab::Value tab = AppTab::Dashboard,
                   const QString &opsTab = {})
{
    // The tab is stored as a plain int, which QML can compare with the enum's values.
    return {{QStringLiteral("title"), QString::fromUtf16(title)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("tab"), int(tab)},
            {QStringLiteral("opsTab"), opsTab}};
}

/// The operations center opened on that section; its raw value is what the center is opened with.
QVariantMap opsAction(const char16_t *title, const char *icon, AdminOpsSection::Value section)
{
    // The Dashboard tab is a filler here: for the "ops" kind the target is in opsTab.
    return action(title, icon, "ops", AppTab::Dashboard, AdminOpsSection::rawValue(section));
}

} // namespace

DashboardFigures::DashboardFigures(QObject *parent) : QObject(parent) {}

QString DashboardFigures::planName(const QString &plan)
{
    return SubscriptionStatus::planCaption(plan, QStringLiteral("订阅状态"));
}

// The match is exact and case-sensitive, so an empty or unfamiliar plan gets the monthly length,
// and progress() has a positive divisor.
int DashboardFigures::planTotalDays(const QString &plan)
{
    if (plan == QLatin1String("quarterly"))
        return 90;
    if (plan == QLatin1String("yearly"))
        return 365;
    return 30;
}

double DashboardFigures::progress(qint64 daysLeft, const QString &plan)
{
    const int total = planTotalDays(plan);
    if (total <= 0)
        return 0;
    // Clamped at both ends so the bar stays within its track: 45 days left of a quarterly plan
    // gives 45 / 90 = 0.5, 120 days gives 1 instead of 1.33, and -3 days gives 0.
    return std::min(1.0, double(std::max<qint64>(daysLeft, 0)) / double(total));
}

// Both counts are made double before dividing; whole-number division would turn 1 of 8 into 0
// instead of 0.125.
double DashboardFigures::share(qint64 count, qint64 all) { return all > 0 ? double(count) / double(all) : 0; }

QString DashboardFigures::percentText(double share, qint64 all)
{
    if (all <= 0)
        return QStringLiteral("—");
    // One decimal would show 1 of 5000 (0.0002) as "0.0%", as if there were none. An exact zero
    // skips this branch and does read "0.0%".
    if (share > 0 && share < 0.001)
        return QStringLiteral("<0.1%");
    return QString::asprintf("%.1f%%", share * 100);
}

QVariantMap DashboardFigures::subscriptionCard(const QVariant &value) const
{
    const SubscriptionStatus s = toSubscription(value);
    // A trial takes the title whatever the plan is, while the progress below is still measured
    // against the length of that plan.
    return {{QStringLiteral("title"), s.onTrial ? QStringLiteral("试用中") : planName(s.plan)},
            {QStringLiteral("days"), digits(s.daysLeft)},
            {QStringLiteral("pillText"), s.active ? QStringLiteral("有效") : QStringLiteral("已到期")},
            {QStringLiteral("pillColor"), s.active ? QStringLiteral("positive") : QStringLiteral("negative")},
            {QStringLiteral("progress"), progress(s.daysLeft, s.plan)},
            {QStringLiteral("expiry"), DateFormatterHelper::dateTime(s.expiresAt)}};
}

QVariantMap DashboardFigures::statTexts(const QVariant &value) const
{
    // An unreadable value yields a default record, so the tiles are still filled from its counts.
    const DashboardStats s = toStats(value);
    return {{QStringLiteral("todayAccess"), digits(s.todayAccess)},
            {QStringLiteral("caption"),
             QStringLiteral("累计卡密 %1 张 · 实例 %2 个").arg(digits(s.totalCards), digits(s.totalSoftware))},
            {QStringLiteral("onlineCards"), digits(s.onlineCards)},
            {QStringLiteral("activeCards"), digits(s.activeCards)},
            {QStringLiteral("totalUsers"), digits(s.totalUsers)},
            {QStringLiteral("totalSoftware"), digits(s.totalSoftware)}};
}

QVariantList DashboardFigures::statusRows(const QVariant &value) const
{
    const CardStatusCounts c = toCounts(value);
    QVariantList rows;
    // The order of this list is the order of the rows on screen.
    for (const CardStatus::Value status :
         {CardStatus::Unused, CardStatus::Used, CardStatus::Expired, CardStatus::Banned}) {
        const qint64 count = c.count(status);
        // The divisor is the record's own total, not the sum of these four counts, so the
        // percentages need not add up to 100.
        const double part = share(count, c.all);
        // The share stays a number for drawing and the percent is its text: 3 of 24 gives 0.125
        // and "12.5%".
        rows.append(QVariantMap{{QStringLiteral("status"), CardStatus::rawValue(status)},
                                {QStringLiteral("label"), CardStatus::label(status)},
                                {QStringLiteral("color"), CardStatus::colorName(status)},
                                {QStringLiteral("count"), digits(count)},
                                {QStringLiteral("share"), part},
                                {QStringLiteral("percent"), percentText(part, c.all)}});
    }
    return rows;
}

QString DashboardFigures::feedbackText(const QVariant &value) const
{
    bool ok = false;
    // Accepts a number or its digits as text; text such as the view model's unreadFeedbackText
    // keeps a count beyond 2^53 exact.
    const qint64 unread = value.toLongLong(&ok);
    // A value that is no number is treated like a count of zero or less: no text.
    if (!ok || unread < 1)
        return {};
    return QStringLiteral("有 %1 条未读反馈待处理").arg(digits(unread));
}

QVariantList DashboardFigures::quickActions()
{
    // The first two rows open the same tab and differ in title and icon. The announcements row is
    // recognised by its kind, so its tab value is just the default.
    return {action(u"生成卡密", "key.horizontal.fill", "tab", AppTab::Cards),
            action(u"卡密管理", "list.bullet.rectangle", "tab", AppTab::Cards),
            action(u"实例维护", "wrench.and.screwdriver.fill", "tab", AppTab::Instances),
            action(u"发布公告", "megaphone.fill", "announcements"),
            opsAction(u"子账号管理", "person.2.badge.gearshape.fill", AdminOpsSection::SubAccounts),
            opsAction(u"验证日志排障", "bolt.horizontal.circle.fill", AdminOpsSection::VerifyLogs),
            action(u"安全中心", "shield.lefthalf.filled", "tab", AppTab::Security),
            action(u"续费充值", "creditcard.fill", "tab", AppTab::Billing)};
}

QVariantList DashboardFigures::superadminActions()
{
    return {opsAction(u"订阅订单对账", "doc.text.magnifyingglass", AdminOpsSection::Orders),
            opsAction(u"租户管理", "person.3.sequence.fill", AdminOpsSection::Tenants),
            opsAction(u"兑换码管理", "gift.fill", AdminOpsSection::Redemption),
            opsAction(u"系统监控", "waveform.path.ecg", AdminOpsSection::Monitor),
            opsAction(u"全局设备黑名单", "hand.raised.slash.fill", AdminOpsSection::DeviceBlacklist)};
}

SubscriptionStatus DashboardFigures::toSubscription(const QVariant &value)
{
    // Falls back to unknown(), the value the view model also starts with, instead of a
    // default-constructed status.
    return toRecord<SubscriptionStatus>(value, SubscriptionStatus::unknown());
}

DashboardStats DashboardFigures::toStats(const QVariant &value) { return toRecord<DashboardStats>(value); }

CardStatusCounts DashboardFigures::toCounts(const QVariant &value) { return toRecord<CardStatusCounts>(value); }
