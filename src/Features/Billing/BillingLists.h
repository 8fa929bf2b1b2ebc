#pragma once

#include "BillingModels.h"
#include "RowListModel.h"

#include <QtQml/qqmlregistration.h>

#include <algorithm>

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
    void setItems(const QList<BillingPlan> &items)
    {
        resetRows([&] { m_items = items; });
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
        StatusToneRole,  ///< the name of the Palette colour of the status pill
        ShowsDividerRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// Every order of the reply (the count and the pending count read all of them).
    [[nodiscard]] const QList<BillingOrder> &orders() const { return m_orders; }
    void setOrders(const QList<BillingOrder> &orders)
    {
        resetRows([&] { m_orders = orders; });
    }

    /// "mint" for paid; "amber" for pending, created and unpaid; "textTertiary" for anything else.
    [[nodiscard]] static QString statusTone(const QString &status);

protected:
    [[nodiscard]] qsizetype size() const override { return std::min<qsizetype>(m_orders.size(), ShownRows); }

private:
    QList<BillingOrder> m_orders;
};
