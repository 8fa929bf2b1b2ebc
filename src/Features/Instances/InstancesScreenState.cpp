#include "InstancesScreenState.h"

#include "Pasteboard.h"
#include "ToastCenter.h"

InstancesScreenState::InstancesScreenState(QObject *parent)
    : QObject(parent)
    , m_handOff(new SheetHandOff(this))
{
}

void InstancesScreenState::setModel(InstancesViewModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    Q_EMIT modelChanged();
}

void InstancesScreenState::setMaintenanceMessage(const QString &text)
{
    if (m_maintenanceMessage == text)
        return;
    m_maintenanceMessage = text;
    Q_EMIT maintenanceMessageChanged();
}

void InstancesScreenState::newInstance()
{
    m_editorOpen = true;
    m_editorInstance.reset();
    Q_EMIT editorChanged();
}

void InstancesScreenState::editInstance(const Instance &instance)
{
    m_editorOpen = true;
    m_editorInstance = instance;
    Q_EMIT editorChanged();
}

void InstancesScreenState::openMaintenance(const Instance &instance)
{
    // Each opening starts with an empty notice.
    setMaintenanceMessage(QString());
    m_maintenanceTarget = instance;
    Q_EMIT maintenanceTargetChanged();
}

void InstancesScreenState::askDelete(const Instance &instance)
{
    m_pendingDelete = instance;
    Q_EMIT pendingDeleteChanged();
}

void InstancesScreenState::showActions(const Instance &instance)
{
    m_actionTarget = instance;
    Q_EMIT actionTargetChanged();
}

void InstancesScreenState::closeEditor()
{
    if (!m_editorOpen)
        return;
    m_editorOpen = false;
    m_editorInstance.reset();
    Q_EMIT editorChanged();
}

void InstancesScreenState::dismissDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    Q_EMIT pendingDeleteChanged();
}

void InstancesScreenState::dismissMaintenance()
{
    if (!m_maintenanceTarget)
        return;
    m_maintenanceTarget.reset();
    Q_EMIT maintenanceTargetChanged();
}

void InstancesScreenState::dismissActions()
{
    takeActionTarget();
}

void InstancesScreenState::confirmDelete()
{
    const std::optional<Instance> target = std::exchange(m_pendingDelete, std::nullopt);
    if (!target)
        return;
    Q_EMIT pendingDeleteChanged();
    if (m_model)
        m_model->confirmDelete(*target);
}

void InstancesScreenState::confirmMaintenance()
{
    const std::optional<Instance> target = std::exchange(m_maintenanceTarget, std::nullopt);
    if (!target)
        return;
    const QString text = m_maintenanceMessage;
    Q_EMIT maintenanceTargetChanged();
    if (m_model)
        m_model->confirmMaintenance(*target, text);
}

std::optional<Instance> InstancesScreenState::takeActionTarget()
{
    std::optional<Instance> target = std::exchange(m_actionTarget, std::nullopt);
    if (target)
        Q_EMIT actionTargetChanged();
    return target;
}

void InstancesScreenState::quickCopy(const QString &text)
{
    takeActionTarget();
    Pasteboard::copyText(text);
    if (m_model && m_model->toast())
        m_model->toast()->show(QStringLiteral("已复制"), ToastStyle::Success);
}

void InstancesScreenState::quickEdit()
{
    if (const std::optional<Instance> target = takeActionTarget())
        m_handOff->after([this, instance = *target] { editInstance(instance); });
}

void InstancesScreenState::quickMaintenance()
{
    if (const std::optional<Instance> target = takeActionTarget())
        m_handOff->after([this, instance = *target] { openMaintenance(instance); });
}

void InstancesScreenState::quickDelete()
{
    if (const std::optional<Instance> target = takeActionTarget())
        m_handOff->after([this, instance = *target] { askDelete(instance); });
}
