/*
 * Runs the form for creating or editing an instance, from its first values to the save. Setting
 * the instance picks the mode and rebuilds the draft, so it has to come before any typing. Draft
 * changes then go through setDraft, whose signal makes QML ask again whether saving is allowed.
 * Saving builds a submission from the draft and hands it to the base class's runSubmission, with
 * the screen model doing the create or update.
 */
#include "InstanceEditorModel.h"

#include "InstancesViewModel.h"
#include "Lenient.h"

// Starts in create mode, so the draft has its defaults even if no instance is ever set.
InstanceEditorModel::InstanceEditorModel(QObject *parent) : EditorFormModel(parent) { setInstance(std::nullopt); }

void InstanceEditorModel::setScreenModel(InstancesViewModel *model)
{
    if (model == m_screen)
        return;
    m_screen = model;
    Q_EMIT screenModelChanged();
}

QVariant InstanceEditorModel::instanceForQml() const
{
    return m_instance ? QVariant::fromValue(*m_instance) : QVariant();
}

void InstanceEditorModel::setInstanceForQml(const QVariant &value)
{
    // Anything but an exact Instance value, undefined included, selects create mode.
    if (value.metaType() == QMetaType::fromType<Instance>())
        setInstance(value.value<Instance>());
    else
        setInstance(std::nullopt);
}

// Replaces the whole draft, so anything typed before the call is lost.
void InstanceEditorModel::setInstance(const std::optional<Instance> &instance)
{
    m_instance = instance;
    InstanceDraft d;
    if (instance) {
        d.name = instance->name;
        d.strategy = instance->strategy.isEmpty() ? QStringLiteral("general") : instance->strategy;
        d.version = instance->version;
        d.updateContent = instance->updateContent;
        d.encryptEnabled = instance->encryptEnabled;
        // The stored key never enters the form.
        d.maintenanceMode = instance->maintenanceMode;
        d.maintenanceMessage = instance->maintenanceMessage;
    } else {
        d.strategy = QStringLiteral("general");
        d.version = QStringLiteral("1.0.0");
    }
    // The draft and the mode are both in place before either signal, so handlers see a matching
    // pair. draftChanged is sent even for an equal draft, because canSave also depends on the
    // mode.
    m_draft = d;
    Q_EMIT modeChanged();
    Q_EMIT draftChanged();
}

void InstanceEditorModel::setDraft(const InstanceDraft &draft)
{
    // An equal draft sends no signal, so QML writing back the value it has just read does not
    // start another round of updates.
    if (draft == m_draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

QString InstanceEditorModel::navigationTitle() const
{
    return isEditing() ? QStringLiteral("编辑实例") : QStringLiteral("新建实例");
}

QString InstanceEditorModel::saveTitle() const
{
    return isEditing() ? QStringLiteral("保存修改") : QStringLiteral("创建实例");
}

QString InstanceEditorModel::keyPlaceholder() const
{
    return isEditing() ? QStringLiteral("加密密钥（留空表示不修改）") : QStringLiteral("加密密钥（必填）");
}

QString InstanceEditorModel::successText() const
{
    return isEditing() ? QStringLiteral("实例已更新") : QStringLiteral("实例已创建");
}

bool InstanceEditorModel::isValidEncryptKey() const
{
    if (!m_draft.encryptEnabled)
        return true;
    // With encryption on, a key of blanks fails for a new instance but passes while editing, where
    // it means the stored key is kept.
    return !trimmedBlanks(m_draft.encryptKey).isEmpty() || isEditing();
}

bool InstanceEditorModel::canSave() const
{
    if (trimmedBlanks(m_draft.name).isEmpty() || (!isEditing() && trimmedBlanks(m_draft.version).isEmpty()))
        return false;
    return isValidEncryptKey();
}

InstanceDraft InstanceEditorModel::submission() const
{
    InstanceDraft d = m_draft;
    // Without this, a key of three blanks would go out as a new key. A key with other characters
    // keeps its surrounding blanks.
    if (isEditing() && trimmedBlanks(d.encryptKey).isEmpty())
        d.encryptKey.clear();
    return d;
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle.
void InstanceEditorModel::save() { saveTask(); }

QCoro::Task<> InstanceEditorModel::saveTask()
{
    // A second tap during a save, or one after a successful save, ends here, so one form does not
    // create two instances.
    if (isSaving() || !canSave() || hasSaved())
        co_return;
    co_await runSubmission(
        [this]() -> Submission {
            const InstanceDraft draft = submission();
            if (m_submit)
                return m_submit(draft);
            // The pointer clears itself when the screen model is destroyed; the save then ends in
            // the failure below instead of a call on a dead object.
            if (m_screen)
                return m_instance ? m_screen->update(draft, *m_instance) : m_screen->create(draft);
            return failing(QStringLiteral("操作失败"));
        },
        successText());
}
