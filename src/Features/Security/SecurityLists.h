#pragma once

#include "SecurityModels.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// The incidents of the security center's first page, in the order of the reply.
class SecurityIncidentListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by SecurityCenterViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SeverityLabelRole,
        SeverityToneRole,
        TimestampRole,
        ActionLabelRole,
        ActionToneRole,
        ActionOpacityRole,
        MachineTextRole,
        SoftwareNameRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SecurityIncidentItem> &items() const { return m_items; }
    void setItems(const QList<SecurityIncidentItem> &items);

Q_SIGNALS:
    void countChanged();

private:
    QList<SecurityIncidentItem> m_items;
};

/// The most frequent blocking reasons, each with its bar's share of the track.
class SecurityReasonListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by SecurityCenterViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        ReasonCodeRole = Qt::UserRole + 1,
        NameRole,
        CountRole,
        ShareRole, ///< count ÷ the larger of 1 and the largest count; the view gives every bar at least 4 pt
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SecurityReasonStat> &items() const { return m_items; }
    void setItems(const QList<SecurityReasonStat> &items);
    /// The bar's share of the track for one count.
    [[nodiscard]] double share(qint64 count) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<SecurityReasonStat> m_items;
    qint64 m_max = 1;
};
