#pragma once

#include "AnnouncementModels.h"
#include "BusyRowListModel.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

/// The announcement rows, in the order of the back end's reply.
class AnnouncementListModel : public BusyRowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The announcement screen model owns its list")

public:
    enum Role {
        AnnouncementRole = Qt::UserRole + 1, ///< the whole record
        RowIdRole,                           ///< the numeric id the rows are matched and written by
        TitleRole,
        ActiveRole,
        SoftwareNameRole,
        IdTextRole,
        BusyRole,
    };
    Q_ENUM(Role)

    explicit AnnouncementListModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<Announcement> &rows) { replaceRows(m_rows, rows); }
    [[nodiscard]] const QList<Announcement> &rows() const { return m_rows; }
    [[nodiscard]] Q_INVOKABLE Announcement at(int row) const;

protected:
    [[nodiscard]] qsizetype size() const override { return m_rows.size(); }
    [[nodiscard]] qint64 idAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Announcement> m_rows;
};
