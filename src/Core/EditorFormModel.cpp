/*
 * Runs an editor's submission under a single gate key, so that a second one cannot start
 * meanwhile, and turns its result into a toast and a finish signal, or into an error text.
 */
#include "EditorFormModel.h"

#include "ActionToast.h"

namespace {
const QString SaveKey = QStringLiteral("save");
}

EditorFormModel::EditorFormModel(QObject *parent) : QObject(parent)
{
    connect(&m_gate, &WriteGate::changed, this, &EditorFormModel::isSavingChanged);
}

EditorFormModel::~EditorFormModel() { m_lifetime.end(); }

EditorFormModel::Submission EditorFormModel::failing(QString text) { co_return text; }

QCoro::Task<> EditorFormModel::runSubmission(std::function<Submission()> start, QString success)
{
    if (m_gate.running(SaveKey))
        co_return;
    const LifetimeToken alive = lifetime();
    const bool hadError = !m_errorMessage.isEmpty();
    m_errorMessage.clear();
    WriteGate::Claim claim = m_gate.claim(SaveKey); // publishes isSaving
    if (hadError)
        Q_EMIT errorMessageChanged();

    // start stays in this coroutine's frame to the end, so the captures of a lambda coroutine
    // outlive its suspensions.
    Submission submission = start();
    const std::optional<QString> failure = co_await std::move(submission);

    const bool failed = failure && !failure->isEmpty();
    // The toast center outlives the sheet, which may have closed meanwhile.
    if (!failed)
        toastSuccess(success);
    // The members below may be touched only while the model still exists.
    if (!alive)
        co_return;
    if (failed)
        m_errorMessage = *failure;
    claim.release(); // publishes isSaving
    if (failed) {
        Q_EMIT errorMessageChanged();
    } else {
        m_saved = true;
        Q_EMIT finished();
    }
}
