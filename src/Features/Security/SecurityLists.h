#pragma once

#include "RowListModel.h"
#include "SecurityModels.h"

#include <QDateTime>
#include <QtQml/qqmlregistration.h>

/// The incidents of the security center's first page, in the order of the reply.
class SecurityIncidentListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by SecurityCenterViewModel")

public:
    enum Role {
        RowIdRole = Qt::UserRole + 1, ///< the numeric id the rows are matched and written by
        TitleRole,
        SeverityLabelRole,
        SeverityToneRole,
        AgeRole, ///< "刚刚", "5 分钟前"…: the incident's age at the time its load was published
        ActionLabelRole,
        ActionToneRole,
        ActionOpacityRole,
        MachineTextRole,
        SoftwareNameRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SecurityIncidentItem> &items() const { return m_items; }
    /**
     * Keyed on the incident id, so a reload keeps the list's place (repeated ids fall back to a reset). The
     * ages are counted to `loadedAt`: every row's age changes with each load, also on rows that came back equal.
     */
    void setItems(const QList<SecurityIncidentItem> &items,
                  const QDateTime &loadedAt = QDateTime::currentDateTimeUtc());

protected:
    [[nodiscard]] qsizetype size() const override { return m_items.size(); }

private:
    QList<SecurityIncidentItem> m_items;
    QDateTime m_loadedAt;
};

/// The most frequent blocking reasons, each with its bar's share of the track.
class SecurityReasonListModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by SecurityCenterViewModel")

public:
    enum Role {
        ReasonCodeRole = Qt::UserRole + 1,
        NameRole,
        CountRole,
        CountTextRole, ///< the count as digits: a JavaScript number rounds counts beyond 2^53
        ShareRole,     ///< count ÷ the larger of 1 and the largest count; the view gives every bar at least 4 pt
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SecurityReasonStat> &items() const { return m_items; }
    /// Keyed on the reason code, so a reload keeps the entries that stay.
    void setItems(const QList<SecurityReasonStat> &items);
    /// The bar's share of the track for one count.
    [[nodiscard]] double share(qint64 count) const;

protected:
    [[nodiscard]] qsizetype size() const override { return m_items.size(); }

private:
    QList<SecurityReasonStat> m_items;
    qint64 m_max = 1;
};
