#pragma once

#include "BillingModels.h"
#include "RowListModel.h"

#include <QtQml/qqmlregistration.h>

/// "¥%.2f" of an amount in fen.
[[nodiscard]] QString yuanText(qint64 fen);

/// The catalog's plans, in its order, with the texts of their cards.
class BillingPlanListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BillingViewModel")

public:
    enum Role {
        PlanRole = Qt::UserRole + 1,
        LabelRole,
        TagRole,
        PriceTextRole,    ///< "¥99.00"
        ValidityTextRole, ///< "30 天有效期"
        PerDayTextRole,   ///< "约 ¥3.30/天", or "—" below one day
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<BillingPlan> &items() const { return m_items; }
    /// Replaces the plans row by row, known by their key, so the screen keeps its place.
    void setItems(const QList<BillingPlan> &items)
    {
        updateRows(m_items, items, [](const BillingPlan &p) { return p.plan; });
    }

    [[nodiscard]] static QString perDayText(const BillingPlan &plan);

protected:
    [[nodiscard]] qsizetype size() const override { return m_items.size(); }

private:
    QList<BillingPlan> m_items;
};

/// The rows of the orders section: the first eight orders of the last reply, in its order.
class BillingOrderListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by BillingViewModel")

public:
    static constexpr int ShownRows = 8;

    enum Role {
        OutTradeNoRole = Qt::UserRole + 1,
        CreatedTextRole, ///< the creation time as "yyyy-MM-dd HH:mm"
        AmountTextRole,
        StatusLabelRole,
        StatusToneRole, ///< the name of the Palette colour of the status pill
        ShowsDividerRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// Every order of the reply (the count and the pending count read all of them).
    [[nodiscard]] const QList<BillingOrder> &orders() const { return m_orders; }
    /// Replaces the orders; the rows shown change row by row, known by their order number.
    void setOrders(const QList<BillingOrder> &orders);

    /// "mint" for paid; "amber" for pending, created and unpaid; "textTertiary" for anything else.
    [[nodiscard]] static QString statusTone(const QString &status);

protected:
    [[nodiscard]] qsizetype size() const override { return m_rows.size(); }

private:
    /// A row shown: its order, and whether a divider follows it (which changes when the last row does).
    struct Row {
        BillingOrder order;
        bool showsDivider = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    QList<BillingOrder> m_orders;
    QList<Row> m_rows; ///< the first ShownRows of m_orders
};
