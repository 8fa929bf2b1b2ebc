/*
 * Tracks which of the instance tab's sheets is open and for which instance, and passes confirmed
 * work to the view model. State is stored before its signal goes out, so bindings read the new
 * values. Card buttons open a sheet directly, while the quick edit and maintenance actions take
 * the row held by the base class and open the next sheet from a hand-off callback. Without a
 * model, a confirmed deletion or switch reaches nothing.
 */
#include "InstancesScreenState.h"

#include "ActionToast.h"

InstancesScreenState::InstancesScreenState(QObject *parent) : RowScreenState(parent) {}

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
    // An open editor without an instance is what marks a new entry.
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

void InstancesScreenState::askDelete(const Instance &instance) { askDeleteRow(QVariant::fromValue(instance)); }

void InstancesScreenState::showActions(const Instance &instance) { showActionsFor(QVariant::fromValue(instance)); }

void InstancesScreenState::closeEditor()
{
    if (!m_editorOpen)
        return;
    m_editorOpen = false;
    m_editorInstance.reset();
    Q_EMIT editorChanged();
}

void InstancesScreenState::dismissMaintenance()
{
    if (!m_maintenanceTarget)
        return;
    m_maintenanceTarget.reset();
    Q_EMIT maintenanceTargetChanged();
}

Confirmation::Prompt InstancesScreenState::deletePrompt() const
{
    return {QStringLiteral("删除实例"), QStringLiteral("删除后该实例的卡密将无法继续验证，操作不可恢复。"),
            QStringLiteral("确认删除"), true};
}

void InstancesScreenState::deleteRow(const QVariant &row)
{
    if (m_model)
        m_model->confirmDelete(row.value<Instance>());
}

void InstancesScreenState::confirmMaintenance()
{
    // Takes and clears the target in one step, so a second confirm, or a dismissal set off by the
    // signal below, finds none and returns.
    const std::optional<Instance> target = std::exchange(m_maintenanceTarget, std::nullopt);
    if (!target)
        return;
    // Copied before the signal, whose handlers may change the notice.
    const QString text = m_maintenanceMessage;
    Q_EMIT maintenanceTargetChanged();
    if (m_model)
        m_model->confirmMaintenance(*target, text);
}

void InstancesScreenState::copy(const QString &text) { copyWithToast(text, QStringLiteral("已复制")); }

void InstancesScreenState::quickCopy(const QString &text)
{
    takeActionTarget();
    copy(text);
}

void InstancesScreenState::quickEdit()
{
    // The instance is captured by value because the action target has already been taken when the
    // callback runs.
    if (const std::optional<Instance> target = takeActionTargetAs<Instance>())
        handOff()->after([this, instance = *target] { editInstance(instance); });
}

void InstancesScreenState::quickMaintenance()
{
    if (const std::optional<Instance> target = takeActionTargetAs<Instance>())
        handOff()->after([this, instance = *target] { openMaintenance(instance); });
}
