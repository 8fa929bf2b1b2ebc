#include "SecurityLists.h"

#include "Formatters.h"
#include "TextCut.h"

#include <algorithm>

QVariant SecurityIncidentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SecurityIncidentItem &i = m_items.at(index.row());
    switch (role) {
    case RowIdRole: return i.id;
    // The back end's texts are cut for the row: a field of megabytes froze the screen for seconds.
    case TitleRole: return textcut::bounded(i.title(), textcut::RowTextLength);
    case SeverityLabelRole: return i.severityLabel();
    case SeverityToneRole: return i.severityTone();
    case AgeRole: return DateFormatterHelper::relative(i.timestamp, m_loadedAt);
    case ActionLabelRole: return textcut::bounded(i.actionLabel, textcut::RowTextLength);
    case ActionToneRole: return i.actionTone();
    case ActionOpacityRole: return i.actionOpacity();
    case MachineTextRole: return textcut::bounded(i.machineText(), textcut::RowTextLength);
    case SoftwareNameRole: return textcut::bounded(i.softwareName, textcut::RowTextLength);
    default: return {};
    }
}

QHash<int, QByteArray> SecurityIncidentListModel::roleNames() const
{
    return {{RowIdRole, "rowId"},
            {TitleRole, "title"},
            {SeverityLabelRole, "severityLabel"},
            {SeverityToneRole, "severityTone"},
            {AgeRole, "age"},
            {ActionLabelRole, "actionLabel"},
            {ActionToneRole, "actionTone"},
            {ActionOpacityRole, "actionOpacity"},
            {MachineTextRole, "machineText"},
            {SoftwareNameRole, "softwareName"}};
}

void SecurityIncidentListModel::setItems(const QList<SecurityIncidentItem> &items, const QDateTime &loadedAt)
{
    // The new time first: rows inserted or changed below read their age from it.
    m_loadedAt = loadedAt;
    updateRows(m_items, items, [](const SecurityIncidentItem &i) { return i.id; });
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {AgeRole});
}

QVariant SecurityReasonListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SecurityReasonStat &r = m_items.at(index.row());
    switch (role) {
    case ReasonCodeRole: return r.reasonCode;
    case NameRole: return r.displayName();
    case CountRole: return r.count;
    case CountTextRole: return QString::number(r.count);
    case ShareRole: return share(r.count);
    default: return {};
    }
}

QHash<int, QByteArray> SecurityReasonListModel::roleNames() const
{
    return {{ReasonCodeRole, "reasonCode"},
            {NameRole, "name"},
            {CountRole, "count"},
            {CountTextRole, "countText"},
            {ShareRole, "share"}};
}

double SecurityReasonListModel::share(qint64 count) const
{
    // A zero or negative count still shows a stub (the view's minimum width); never wider than the track.
    return std::clamp(double(count) / double(m_max), 0.0, 1.0);
}

void SecurityReasonListModel::setItems(const QList<SecurityReasonStat> &items)
{
    qint64 max = 1;
    for (const SecurityReasonStat &r : items)
        max = std::max(max, r.count);
    const bool scaleChanges = max != m_max;
    // The new scale first: rows inserted or changed below read their share from it.
    m_max = max;
    updateRows(m_items, items, [](const SecurityReasonStat &r) { return r.reasonCode; });
    // Every bar follows a new largest count, also on the rows that did not change.
    if (scaleChanges && !m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {ShareRole});
}
