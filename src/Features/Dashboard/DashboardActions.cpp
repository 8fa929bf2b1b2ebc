/*
 * Passes the dashboard's sign-out and update check to the shared session store as coroutines and
 * reports their results as toasts; without a store, both end at once with no toast.
 */
#include "DashboardActions.h"

#include "SessionStore.h"

#include <QCoreApplication>

DashboardActions::DashboardActions(QObject *parent) : QObject(parent), m_session(SessionStore::shared())
{
    if (m_session)
        connect(m_session, &SessionStore::checkingUpdateChanged, this, &DashboardActions::checkingUpdateChanged);
}

DashboardActions::~DashboardActions() { m_lifetime.end(); }

QString DashboardActions::appVersion() const
{
    return m_session ? m_session->appVersion() : QCoreApplication::applicationVersion();
}

QCoro::QmlTask DashboardActions::signOut() { return signOutTask(); }

QCoro::QmlTask DashboardActions::checkForUpdate() { return checkForUpdateTask(); }

ToastStyle::Value DashboardActions::updateToastStyle(const UpdateCheckNote &note)
{
    return note.failed ? ToastStyle::Error : ToastStyle::Success;
}

QCoro::Task<> DashboardActions::signOutTask()
{
    // This object goes with the tab shell when the phase changes; the store and the toast center stay.
    const QPointer<SessionStore> session = m_session;
    // Taken before the first suspension, since after it the members may be touched only if this
    // token still holds.
    const LifetimeToken alive = m_lifetime.token();
    if (!session || m_signingOut)
        co_return;
    // Set before suspending, so a second call made during the wait returns at once and one
    // sign-out shows one toast.
    m_signingOut = true;
    co_await session->signOut();
    if (alive)
        m_signingOut = false;
    ToastCenter::shared()->show(QString::fromUtf16(SignedOutText), ToastStyle::Info);
}

QCoro::Task<> DashboardActions::checkForUpdateTask()
{
    const QPointer<SessionStore> session = m_session;
    if (!session)
        co_return;
    // Nothing after this wait reads a member, so no lifetime token is needed; an empty note shows
    // no toast.
    const std::optional<UpdateCheckNote> note = co_await session->checkForUpdate(false);
    if (note)
        ToastCenter::shared()->show(note->text, updateToastStyle(*note));
}
