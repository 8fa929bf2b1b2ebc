/*
 * Holds one target row for the quick-action sheet and hands it on to the delete confirmation,
 * whose callback calls the subclass's deleteRow().
 */
#include "RowScreenState.h"

#include <utility>

RowScreenState::RowScreenState(QObject *parent)
    : QObject(parent)
    , m_handOff(new SheetHandOff(this))
    , m_deleteConfirmation(new Confirmation(this))
{}

void RowScreenState::askDeleteRow(QVariant row)
{
    m_deleteConfirmation->ask(deletePrompt(), [this, row = std::move(row)] { deleteRow(row); });
}

void RowScreenState::showActionsFor(QVariant row)
{
    m_actionTarget = std::move(row);
    Q_EMIT actionTargetChanged();
}

void RowScreenState::dismissActions() { takeActionTarget(); }

QVariant RowScreenState::takeActionTarget()
{
    // The member is emptied before the signal, so a slot reading it sees the sheet closed, and a
    // second call emits nothing.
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
