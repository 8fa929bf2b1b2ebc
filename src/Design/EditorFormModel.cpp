/*
 * Runs a form's submission as a coroutine: it flags saving and clears the old error, awaits the
 * outcome, then reports either an error text or finished(). An absent or empty outcome counts as
 * success.
 */
#include "EditorFormModel.h"

EditorFormModel::~EditorFormModel()
{
    m_lifetime.end();
}

void EditorFormModel::setToast(ToastCenter *toast)
{
    if (toast == m_toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

EditorFormModel::Submission EditorFormModel::failing(QString text)
{
    co_return text;
}

QCoro::Task<> EditorFormModel::runSubmission(std::function<Submission()> start, QString success)
{
    const LifetimeToken alive = lifetime();
    const bool hadError = !m_errorText.isEmpty();
    m_isSaving = true;
    m_errorText.clear();
    Q_EMIT isSavingChanged();
    if (hadError)
        Q_EMIT errorTextChanged();

    // What the submission needs after it returns, held here: the sheet may be closed meanwhile.
    const QPointer<ToastCenter> toast = m_toast;
    // start is held by value in this frame, so the captures of a lambda coroutine live until its
    // submission ends.
    Submission submission = start();
    const std::optional<QString> failure = co_await std::move(submission);

    const bool failed = failure && !failure->isEmpty();
    if (!failed && toast)
        toast->show(success, ToastStyle::Success);
    // The destructor ends the token; past this point a member may be touched only while it is
    // alive.
    if (!alive)
        co_return;
    m_isSaving = false;
    if (failed)
        m_errorText = *failure;
    Q_EMIT isSavingChanged();
    if (failed)
        Q_EMIT errorTextChanged();
    else
        Q_EMIT finished();
}
