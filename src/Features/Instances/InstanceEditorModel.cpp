#include "InstanceEditorModel.h"

#include "InstancesViewModel.h"
#include "Lenient.h"

InstanceEditorModel::InstanceEditorModel(QObject *parent) : QObject(parent)
{
    setInstance(std::nullopt);
}

InstanceEditorModel::~InstanceEditorModel()
{
    m_lifetime.end();
}

void InstanceEditorModel::setScreenModel(InstancesViewModel *model)
{
    if (model == m_screen)
        return;
    m_screen = model;
    Q_EMIT screenModelChanged();
}

void InstanceEditorModel::setToast(ToastCenter *toast)
{
    if (toast == m_toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

QVariant InstanceEditorModel::instanceForQml() const
{
    return m_instance ? QVariant::fromValue(*m_instance) : QVariant();
}

void InstanceEditorModel::setInstanceForQml(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Instance>())
        setInstance(value.value<Instance>());
    else
        setInstance(std::nullopt);
}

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
    m_draft = d;
    Q_EMIT modeChanged();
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
    return !trimmedBlanks(m_draft.encryptKey).isEmpty() || isEditing();
}

bool InstanceEditorModel::canSave() const
{
    return !trimmedBlanks(m_draft.name).isEmpty() && isValidEncryptKey();
}

InstanceDraft InstanceEditorModel::submission() const
{
    InstanceDraft d = m_draft;
    if (isEditing() && trimmedBlanks(d.encryptKey).isEmpty())
        d.encryptKey.clear();
    return d;
}

void InstanceEditorModel::save()
{
    saveTask();
}

QCoro::Task<> InstanceEditorModel::saveTask()
{
    if (m_isSaving || !canSave())
        co_return;
    const bool hadError = !m_errorText.isEmpty();
    m_isSaving = true;
    m_errorText.clear();
    Q_EMIT isSavingChanged();
    if (hadError)
        Q_EMIT errorTextChanged();

    // What the save needs after it returns, held here: the sheet may be closed meanwhile.
    const LifetimeToken alive = m_lifetime.token();
    const QPointer<ToastCenter> toast = m_toast;
    const QString success = successText();
    const InstanceDraft draft = submission();
    std::optional<QString> failure;
    if (m_submit) {
        failure = co_await m_submit(draft);
    } else if (QPointer<InstancesViewModel> screen = m_screen) {
        if (m_instance)
            failure = co_await screen->update(draft, *m_instance);
        else
            failure = co_await screen->create(draft);
    } else {
        failure = QStringLiteral("操作失败");
    }

    if (failure && !failure->isEmpty()) {
        if (!alive)
            co_return;
        m_isSaving = false;
        m_errorText = *failure;
        Q_EMIT isSavingChanged();
        Q_EMIT errorTextChanged();
        co_return;
    }
    if (toast)
        toast->show(success, ToastStyle::Success);
    if (!alive)
        co_return;
    m_isSaving = false;
    Q_EMIT isSavingChanged();
    Q_EMIT finished();
}
