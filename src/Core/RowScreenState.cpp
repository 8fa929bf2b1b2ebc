#include "RowScreenState.h"

#include <utility>

RowScreenState::RowScreenState(QObject *parent) : QObject(parent), m_handOff(new SheetHandOff(this)) {}

void RowScreenState::askDeleteRow(QVariant row)
{
    if (m_pendingDelete.ask(std::move(row)))
        Q_EMIT pendingDeleteChanged();
}

void RowScreenState::showActionsFor(QVariant row)
{
    m_actionTarget = std::move(row);
    Q_EMIT actionTargetChanged();
}

void RowScreenState::dismissDelete()
{
    if (m_pendingDelete.dismiss())
        Q_EMIT pendingDeleteChanged();
}

void RowScreenState::dismissActions() { takeActionTarget(); }

void RowScreenState::confirmDelete()
{
    const std::optional<QVariant> target = m_pendingDelete.take();
    if (!target)
        return;
    Q_EMIT pendingDeleteChanged();
    deleteRow(*target);
}

QVariant RowScreenState::takeActionTarget()
{
    QVariant target = std::exchange(m_actionTarget, QVariant());
    if (target.isValid())
        Q_EMIT actionTargetChanged();
    return target;
}

void RowScreenState::quickDelete()
{
    if (QVariant target = takeActionTarget(); target.isValid())
        m_handOff->after([this, row = std::move(target)] { askDeleteRow(row); });
}
