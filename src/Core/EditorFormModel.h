#pragma once

#include "LoadableViewModel.h"
#include "ToastCenter.h"
#include "WriteGate.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

/**
 * The base of an editor sheet's form: whether a submission runs, the error banner, and the one way a
 * submission runs. A submission outlives the sheet: its success toast shows even when the sheet was closed
 * meanwhile.
 */
class EditorFormModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("EditorFormModel is the base of the editor forms")
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    /// "" while there is no error to show.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    /// None or "" when it succeeded, else the error to show.
    using Submission = QCoro::Task<std::optional<QString>>;

    explicit EditorFormModel(QObject *parent = nullptr);
    ~EditorFormModel() override;

    [[nodiscard]] bool isSaving() const { return m_gate.anyRunning(); }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }

Q_SIGNALS:
    void isSavingChanged();
    void errorMessageChanged();
    /// The submission succeeded: the sheet closes.
    void finished();

protected:
    /**
     * Clears the error and runs the submission that start() begins once isSaving is published. Success
     * shows the text as a success toast and emits finished(); a failure becomes errorMessage. Nothing runs, and
     * nothing changes, while a submission runs (a Return pressed while the button's write is out); a double tap
     * of one control is the press rule's.
     */
    QCoro::Task<> runSubmission(std::function<Submission()> start, QString success);
    /// A submission that fails at once with the text (the form has nowhere to send to).
    static Submission failing(QString text);
    /// Whether a submission has succeeded: a second tap while the sheet slides away sends nothing.
    [[nodiscard]] bool hasSaved() const { return m_saved; }

    [[nodiscard]] LifetimeToken lifetime() const { return m_lifetime.token(); }
    /// For a subclass destructor that does work (aborting requests, say): call it first.
    void endLifetime() { m_lifetime.end(); }

private:
    LifetimeGuard m_lifetime;
    WriteGate m_gate{m_lifetime.token()};
    bool m_saved = false;
    QString m_errorMessage;
};
