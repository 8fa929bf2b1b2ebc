#pragma once

#include "BusyRowListModel.h"
#include "InstanceModels.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The instance cards on screen: the loaded instances that match the search text, in the reply's order.
class InstanceListModel : public BusyRowListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The instance screen model owns its list")

public:
    enum Role {
        InstanceRole = Qt::UserRole + 1, ///< the whole record, for the sheets
        RowIdRole,                       ///< the numeric id the rows are matched and written by
        NameRole,
        InstanceIDTextRole, ///< the instance's "instanceID" text
        VersionTextRole,
        AccessTextRole,
        StrategyLabelRole,
        MaintenanceRole,
        EncryptedRole,
        SecretKeyRole,
        MaskedKeyRole,
        BusyRole,
    };
    Q_ENUM(Role)

    explicit InstanceListModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// The loaded list and the search text; the rows are the instances that match.
    void setSource(const QList<Instance> &instances, const QString &searchText)
    {
        const bool sameSearch = searchText == m_searchText;
        m_searchText = searchText;
        replaceRows(m_rows, matching(instances, searchText), sameSearch);
    }

    [[nodiscard]] const QList<Instance> &rows() const { return m_rows; }
    [[nodiscard]] Q_INVOKABLE Instance at(int row) const;

    /// The instances whose lower-cased name or lower-cased instance number holds the query; the query is the
    /// search text trimmed of blanks and lower-cased. An empty query keeps every instance.
    [[nodiscard]] static QList<Instance> matching(const QList<Instance> &instances, const QString &searchText);
    /// First four and last four characters around "••••" from nine characters on, else "••••" alone.
    [[nodiscard]] static QString maskedKey(const QString &key);
    /// "v" and the version, "v-" without one.
    [[nodiscard]] static QString versionText(const QString &version);

protected:
    [[nodiscard]] qsizetype size() const override { return m_rows.size(); }
    [[nodiscard]] qint64 idAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Instance> m_rows;
    QString m_searchText;
};
