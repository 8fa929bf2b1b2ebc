#pragma once

#include "EditorFormModel.h"
#include "InstanceModels.h"
#include "InstancesViewModel.h"
#include "Payloads.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

/**
 * The instance editor's form: the draft, when saving is allowed, and the save itself. One editor per
 * opening.
 */
class InstanceEditorModel : public EditorFormModel
{
    Q_OBJECT
    QML_ELEMENT
    /// Saves go to this screen model: create without an instance, update with one.
    Q_PROPERTY(InstancesViewModel *screenModel READ screenModel WRITE setScreenModel NOTIFY screenModelChanged)
    /// The instance being edited (an Instance value), or undefined to create one. Set once, before editing.
    Q_PROPERTY(QVariant instance READ instanceForQml WRITE setInstanceForQml NOTIFY modeChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY modeChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY modeChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY modeChanged)
    Q_PROPERTY(QString keyPlaceholder READ keyPlaceholder NOTIFY modeChanged)

    /// The form as typed; QML writes its fields in place (editor.draft.name = text).
    Q_PROPERTY(InstanceDraft draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY draftChanged)

public:
    using Submit = std::function<Submission(InstanceDraft)>;

    explicit InstanceEditorModel(QObject *parent = nullptr);

    [[nodiscard]] InstancesViewModel *screenModel() const { return m_screen; }
    void setScreenModel(InstancesViewModel *model);
    [[nodiscard]] QVariant instanceForQml() const;
    void setInstanceForQml(const QVariant &value);
    /// Starts the form from the instance (none: create mode).
    void setInstance(const std::optional<Instance> &instance);

    [[nodiscard]] bool isEditing() const { return m_instance.has_value(); }
    [[nodiscard]] QString navigationTitle() const;
    [[nodiscard]] QString saveTitle() const;
    [[nodiscard]] QString keyPlaceholder() const;
    [[nodiscard]] QString successText() const;

    [[nodiscard]] const InstanceDraft &draft() const { return m_draft; }
    void setDraft(const InstanceDraft &draft);
    /// Changes fields of the draft in one step: `change` takes the draft by reference.
    template<typename Change> void edit(Change &&change)
    {
        InstanceDraft next = m_draft;
        std::forward<Change>(change)(next);
        setDraft(next);
    }

    /// A name besides blanks, a version besides blanks for a new instance (an edited one may keep an empty
    /// version), and a usable key: any key without encryption, a key besides blanks with it, or (editing) no
    /// key at all, which keeps the stored one.
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] bool isValidEncryptKey() const;

    /// What goes to the back end: the draft as typed, except that a key of blanks while editing is left
    /// out, so it keeps the stored key as the field's placeholder promises.
    [[nodiscard]] InstanceDraft submission() const;

    Q_INVOKABLE void save();
    QCoro::Task<> saveTask();

    /// Replaces the screen model's create/update (tests).
    void setSubmit(Submit submit) { m_submit = std::move(submit); }

Q_SIGNALS:
    void screenModelChanged();
    void modeChanged();
    void draftChanged();

private:
    QPointer<InstancesViewModel> m_screen;
    Submit m_submit;
    std::optional<Instance> m_instance;
    InstanceDraft m_draft;
};
