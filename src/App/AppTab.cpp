#include "AppTab.h"

namespace AppTab {

namespace {
struct Row {
    Value tab;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *symbol;
    const char16_t *page;
};

constexpr Row rows[] = {
    {Dashboard, u"dashboard", u"总览", u"square.grid.2x2", u"Features/Dashboard/DashboardView.qml"},
    {Instances, u"instances", u"实例", u"shippingbox", u"Features/Instances/InstancesView.qml"},
    {Cards, u"cards", u"卡密", u"key", u"Features/Cards/CardsView.qml"},
    {Security, u"security", u"安全", u"shield.lefthalf.filled", u"Features/Security/SecurityCenterView.qml"},
    {Billing, u"billing", u"续费", u"creditcard", u"Features/Billing/BillingView.qml"},
};

const Row &row(Value tab)
{
    for (const Row &r : rows) {
        if (r.tab == tab)
            return r;
    }
    return rows[0];
}
} // namespace

const QList<Value> &allCases()
{
    static const QList<Value> cases{Dashboard, Instances, Cards, Security, Billing};
    return cases;
}

QString rawValue(Value tab)
{
    return QString::fromUtf16(row(tab).raw);
}

std::optional<Value> fromRaw(const QString &raw)
{
    for (const Row &r : rows) {
        if (raw == QStringView(r.raw))
            return r.tab;
    }
    return std::nullopt;
}

QString title(Value tab)
{
    return QString::fromUtf16(row(tab).title);
}

QString symbol(Value tab)
{
    return QString::fromUtf16(row(tab).symbol);
}

QString page(Value tab)
{
    return QString::fromUtf16(row(tab).page);
}

} // namespace AppTab
