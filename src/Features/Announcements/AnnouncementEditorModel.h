#pragma once

#include "AnnouncementModels.h"
#include "AnnouncementsViewModel.h"
#include "EditorFormModel.h"
#include "InstanceModels.h"
#include "Payloads.h"
#include "RequestScope.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

/**
 * The announcement editor's form: the draft, the instance choices it fetches itself, when it may be
 * submitted, and the submission.
 */
class AnnouncementEditorModel : public EditorFormModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AnnouncementsViewModel *screenModel READ screenModel WRITE setScreenModel NOTIFY screenModelChanged)
    /// The announcement being edited, or undefined for a new one; set once, with the starting draft.
    Q_PROPERTY(QVariant announcement READ announcementForQml WRITE setAnnouncementForQml NOTIFY modeChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY modeChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY modeChanged)

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY draftChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY draftChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY draftChanged)
    /// The chosen instance's id, or undefined.
    Q_PROPERTY(QVariant softwareID READ softwareIDForQml WRITE setSoftwareIDForQml NOTIFY draftChanged)
    Q_PROPERTY(bool hasInstance READ hasInstance NOTIFY draftChanged)
    Q_PROPERTY(QString selectedInstanceName READ selectedInstanceName NOTIFY selectionTextChanged)
    /// The choices as {id, name} records, in the reply's order.
    Q_PROPERTY(QVariantList instances READ instancesForQml NOTIFY instancesChanged)

    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QString submitTitle READ submitTitle NOTIFY isSavingChanged)

public:
    using Submit = std::function<Submission(AnnouncementDraft)>;

    explicit AnnouncementEditorModel(QObject *parent = nullptr);
    ~AnnouncementEditorModel() override;

    [[nodiscard]] AnnouncementsViewModel *screenModel() const { return m_screen; }
    void setScreenModel(AnnouncementsViewModel *model);
    [[nodiscard]] QVariant announcementForQml() const;
    void setAnnouncementForQml(const QVariant &value);
    void setAnnouncement(const std::optional<Announcement> &announcement);
    /// The starting values (the presenter's draft).
    Q_INVOKABLE void setDraft(const AnnouncementDraft &draft);

    [[nodiscard]] bool isEditing() const { return m_announcement.has_value(); }
    [[nodiscard]] QString navigationTitle() const;
    [[nodiscard]] QString submitTitle() const;
    [[nodiscard]] QString successText() const;

    [[nodiscard]] const AnnouncementDraft &draft() const { return m_draft; }
    [[nodiscard]] QString title() const { return m_draft.title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString content() const { return m_draft.content; }
    void setContent(const QString &content);
    [[nodiscard]] bool isActive() const { return m_draft.isActive; }
    void setActive(bool active);
    [[nodiscard]] QVariant softwareIDForQml() const { return m_draft.softwareIDForQml(); }
    void setSoftwareIDForQml(const QVariant &id);
    [[nodiscard]] bool hasInstance() const { return m_draft.softwareID.has_value(); }

    [[nodiscard]] const QList<InstanceRef> &instances() const { return m_instances; }
    [[nodiscard]] QVariantList instancesForQml() const;
    /// The chosen instance's name, or "请选择实例" when none is chosen or it is not among the choices.
    [[nodiscard]] QString selectedInstanceName() const;

    [[nodiscard]] bool canSubmit() const;

    /// Fetches the instance choices; a failure is dropped, but a lost sign-in ends the session.
    Q_INVOKABLE void loadInstances();
    QCoro::Task<> loadInstancesTask();
    Q_INVOKABLE void submit();
    QCoro::Task<> submitTask();

    /// Replaces the screen model's create/update (tests).
    void setSubmit(Submit submit) { m_submit = std::move(submit); }

Q_SIGNALS:
    void screenModelChanged();
    void modeChanged();
    void draftChanged();
    void selectionTextChanged();
    void instancesChanged();
    void canSubmitChanged();

private:
    /// Runs an edit and emits what it changed.
    void edit(const std::function<void()> &change);

    QPointer<AnnouncementsViewModel> m_screen;
    Submit m_submit;
    std::optional<Announcement> m_announcement;
    AnnouncementDraft m_draft;
    QList<InstanceRef> m_instances;
    /// The instance lookup; it ends with the editor.
    RequestScope m_lookup;
};
