/*
 * Turns billing plans and orders into the texts and rows of two list models. Amounts stay whole
 * numbers of fen and become yuan only while they are formatted. setOrders keeps the full reply but
 * builds rows from its first orders alone, and data reads those rows, so the totals and the
 * visible list can differ in length.
 */
#include "BillingLists.h"

#include "Formatters.h"
#include "TextCut.h"

#include <algorithm>

// 9900 gives "¥99.00" and 5 gives "¥0.05"; a negative amount has its sign after the symbol, as in
// "¥-0.05".
QString yuanText(qint64 fen)
{
    // asprintf formats in the C locale whatever the user's locale is.
    return QString::asprintf("¥%.2f", double(fen) / 100.0);
}

QString BillingPlanListModel::perDayText(const BillingPlan &plan)
{
    // Keeps zero and negative day counts out of the division below. With 9900 fen over 30 days the
    // result is "约 ¥3.30/天".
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
    return {{PlanRole, "plan"},
            {LabelRole, "label"},
            {TagRole, "tag"},
            {PriceTextRole, "priceText"},
            {ValidityTextRole, "validityText"},
            {PerDayTextRole, "perDayText"}};
}

QString BillingOrderListModel::statusTone(const QString &status)
{
    // Letter case does not matter: "PAID" and "paid" get the same tone.
    const QString lower = status.toLower();
    if (lower == u"paid")
        return QStringLiteral("mint");
    if (lower == u"pending" || lower == u"created" || lower == u"unpaid")
        return QStringLiteral("amber");
    return QStringLiteral("textTertiary");
}

void BillingOrderListModel::setOrders(const QList<BillingOrder> &orders)
{
    m_orders = orders;
    QList<Row> rows;
    // Twelve orders give eight rows, three give three, and an empty reply gives none.
    const qsizetype shown = std::min<qsizetype>(orders.size(), ShownRows);
    rows.reserve(shown);
    // The divider stays false for now, since it depends on the last row, which is known only after
    // this loop. With no rows the next loop does not run, so constLast is not called on an empty
    // list.
    for (qsizetype i = 0; i < shown; ++i)
        rows.append(Row{orders.at(i), false});
    // Rows are known by their order number: one that shares the last shown row's number has no divider.
    for (Row &row : rows)
        row.showsDivider = row.order.outTradeNo != rows.constLast().order.outTradeNo;
    // The divider flag is part of a row's equality, so a row whose order is the same but whose
    // divider changed does not equal its old self.
    updateRows(m_rows, std::move(rows), [](const Row &row) { return row.order.outTradeNo; });
}

QVariant BillingOrderListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    const BillingOrder &o = row.order;
    switch (role) {
    // The back end's texts are cut for the row: a field of megabytes froze the screen for seconds.
    case OutTradeNoRole: return textcut::bounded(o.outTradeNo, textcut::RowTextLength);
    case CreatedTextRole: return DateFormatterHelper::dateTime(o.createdAt);
    case AmountTextRole: return yuanText(o.amountFen);
    case StatusLabelRole: return textcut::bounded(o.statusLabel(), textcut::RowTextLength);
    // Chosen from the raw status, not from the label shown beside it.
    case StatusToneRole: return statusTone(o.status);
    case ShowsDividerRole: return row.showsDivider;
    default: return {};
    }
}

QHash<int, QByteArray> BillingOrderListModel::roleNames() const
{
    return {{OutTradeNoRole, "outTradeNo"},   {CreatedTextRole, "createdText"}, {AmountTextRole, "amountText"},
            {StatusLabelRole, "statusLabel"}, {StatusToneRole, "statusTone"},   {ShowsDividerRole, "showsDivider"}};
}
