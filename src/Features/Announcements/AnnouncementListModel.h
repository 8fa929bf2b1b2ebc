#pragma once

#include "AnnouncementModels.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The announcement rows, in the order of the back end's reply.
class AnnouncementListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The announcement screen model owns its list")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        AnnouncementRole = Qt::UserRole + 1, ///< the whole record
        IdRole,
        TitleRole,
        ActiveRole,
        SoftwareNameRole,
        IdTextRole,
        BusyRole,
    };
    Q_ENUM(Role)

    explicit AnnouncementListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<Announcement> &rows);
    void setBusyID(std::optional<qint64> id);
    [[nodiscard]] const QList<Announcement> &rows() const { return m_rows; }
    [[nodiscard]] Q_INVOKABLE Announcement at(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<Announcement> m_rows;
    std::optional<qint64> m_busyID;
};
