#include "EditorFormModel.h"

EditorFormModel::~EditorFormModel() { m_lifetime.end(); }

EditorFormModel::Submission EditorFormModel::failing(QString text) { co_return text; }

QCoro::Task<> EditorFormModel::runSubmission(std::function<Submission()> start, QString success)
{
    const LifetimeToken alive = lifetime();
    const bool hadError = !m_errorText.isEmpty();
    m_isSaving = true;
    m_errorText.clear();
    Q_EMIT isSavingChanged();
    if (hadError)
        Q_EMIT errorTextChanged();

    Submission submission = start();
    const std::optional<QString> failure = co_await std::move(submission);

    const bool failed = failure && !failure->isEmpty();
    // The toast center outlives the sheet, which may have closed meanwhile.
    if (!failed)
        ToastCenter::shared()->show(success, ToastStyle::Success);
    if (!alive)
        co_return;
    m_isSaving = false;
    if (failed)
        m_errorText = *failure;
    Q_EMIT isSavingChanged();
    if (failed) {
        Q_EMIT errorTextChanged();
    } else {
        m_saved = true;
        Q_EMIT finished();
    }
}
