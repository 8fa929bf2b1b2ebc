#include "BillingLists.h"

#include "Formatters.h"

QString yuanText(qint64 fen)
{
    // asprintf formats in the C locale whatever the user's locale is.
    return QString::asprintf("¥%.2f", double(fen) / 100.0);
}

QString BillingPlanListModel::perDayText(const BillingPlan &plan)
{
    if (plan.days < 1)
        return QStringLiteral("—");
    return QString::asprintf("约 ¥%.2f/天", double(plan.priceFen) / 100.0 / double(plan.days));
}

QVariant BillingPlanListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BillingPlan &p = m_items.at(index.row());
    switch (role) {
    case PlanRole: return p.plan;
    case LabelRole: return p.label;
    case TagRole: return p.tag;
    case PriceTextRole: return yuanText(p.priceFen);
    case ValidityTextRole: return QStringLiteral("%1 天有效期").arg(p.days);
    case PerDayTextRole: return perDayText(p);
    default: return {};
    }
}

QHash<int, QByteArray> BillingPlanListModel::roleNames() const
{
    return {{PlanRole, "plan"},           {LabelRole, "label"},
            {TagRole, "tag"},             {PriceTextRole, "priceText"},
            {ValidityTextRole, "validityText"}, {PerDayTextRole, "perDayText"}};
}

QString BillingOrderListModel::statusTone(const QString &status)
{
    const QString lower = status.toLower();
    if (lower == u"paid")
        return QStringLiteral("mint");
    if (lower == u"pending" || lower == u"created" || lower == u"unpaid")
        return QStringLiteral("amber");
    return QStringLiteral("textTertiary");
}

QVariant BillingOrderListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BillingOrder &o = m_orders.at(index.row());
    switch (role) {
    case OutTradeNoRole: return o.outTradeNo;
    case CreatedTextRole: return DateFormatterHelper::dateTime(o.createdAt);
    case AmountTextRole: return yuanText(o.amountFen);
    case StatusLabelRole: return o.statusLabel();
    case StatusToneRole: return statusTone(o.status);
    case ShowsDividerRole: {
        // Rows are known by their order number: a row that shares the last shown row's number has no divider.
        const BillingOrder &last = m_orders.at(rowCount() - 1);
        return o.outTradeNo != last.outTradeNo;
    }
    default: return {};
    }
}

QHash<int, QByteArray> BillingOrderListModel::roleNames() const
{
    return {{OutTradeNoRole, "outTradeNo"},   {CreatedTextRole, "createdText"},
            {AmountTextRole, "amountText"},   {StatusLabelRole, "statusLabel"},
            {StatusToneRole, "statusTone"},   {ShowsDividerRole, "showsDivider"}};
}
