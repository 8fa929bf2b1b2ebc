/*
 * Offers the filtered instances to QML as rows with named roles. setSource runs the search through
 * matching() and gives the result to the base class, which swaps the rows and tracks the busy ones
 * by id. Display texts such as the masked key are worked out on each read and not stored, so they
 * follow the record.
 */
#include "InstanceListModel.h"

#include "Formatters.h"
#include "Lenient.h"

#include <QTextBoundaryFinder>

InstanceListModel::InstanceListModel(QObject *parent) : BusyRowListModel(BusyRole, parent) {}

QVariant InstanceListModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside the list before at() is called, which requires a valid position.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Instance &i = m_rows.at(index.row());
    switch (role) {
    case InstanceRole: return QVariant::fromValue(i);
    case RowIdRole: return i.id;
    case Qt::DisplayRole:
    case NameRole: return i.name;
    case InstanceIDTextRole: return i.instanceID;
    case VersionTextRole: return versionText(i.version);
    case AccessTextRole: return NumberFormatterHelper::compact(i.accessCount);
    case StrategyLabelRole: return i.strategyLabel();
    case MaintenanceRole: return i.maintenanceMode;
    case EncryptedRole: return i.encryptEnabled;
    case SecretKeyRole: return i.secretKey;
    case MaskedKeyRole: return maskedKey(i.secretKey);
    // Busy state is looked up by id, not by row, so it stays with its instance when a search moves
    // the rows.
    case BusyRole: return isBusy(i.id);
    default: return {};
    }
}

QHash<int, QByteArray> InstanceListModel::roleNames() const
{
    // Delegates bind to these names, so renaming one here means changing the QML that reads it.
    return {
        {InstanceRole, "instance"},
        {RowIdRole, "rowId"},
        {NameRole, "name"},
        {InstanceIDTextRole, "instanceIDText"},
        {VersionTextRole, "versionText"},
        {AccessTextRole, "accessText"},
        {StrategyLabelRole, "strategyLabel"},
        {MaintenanceRole, "maintenance"},
        {EncryptedRole, "encrypted"},
        {SecretKeyRole, "secretKey"},
        {MaskedKeyRole, "maskedKey"},
        {BusyRole, "busy"},
    };
}

// A row out of range gives a default Instance, so QML may ask with -1 when nothing is selected.
Instance InstanceListModel::at(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : Instance{}; }

QList<Instance> InstanceListModel::matching(const QList<Instance> &instances, const QString &searchText)
{
    // " ABC " becomes "abc"; a search of blanks becomes empty and keeps the whole list.
    const QString query = trimmedBlanks(searchText).toLower();
    if (query.isEmpty())
        return instances;
    QList<Instance> out;
    for (const Instance &i : instances) {
        // Both sides lower-cased, so an instance number typed as it is shown is found.
        if (i.name.toLower().contains(query) || i.instanceID.toLower().contains(query))
            out.append(i);
    }
    return out;
}

QString InstanceListModel::maskedKey(const QString &key)
{
    // Four bullets whatever the number of hidden characters, so the mask does not show the key's
    // length.
    static const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022");
    // Grapheme boundaries, so a character made of several code points counts once.
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, key);
    // Collects the end position of each character; the finder returns -1 past the end, which stops
    // the loop, and an empty key collects nothing.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    const qsizetype count = bounds.size();
    // With eight characters or fewer, the first four and last four would together show the entire
    // key.
    if (count < 9)
        return bullets;
    // For "abcdefghi" the ends are 1 to 9: bounds.at(3) is 4, giving "abcd", and bounds.at(4) is
    // 5, where the last four, "fghi", begin. Just the "e" is hidden.
    return key.left(bounds.at(3)) + bullets + key.mid(bounds.at(count - 5));
}

QString InstanceListModel::versionText(const QString &version)
{
    return u'v' + (version.isEmpty() ? QStringLiteral("-") : version);
}
