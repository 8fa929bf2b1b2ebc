#include "DashboardActions.h"

#include "VantrelAdminApp.h"

#include <QCoreApplication>

DashboardActions::DashboardActions(QObject *parent)
    : QObject(parent)
{
    if (VantrelAdminApp *app = VantrelAdminApp::current()) {
        setSession(app->session());
        setToast(app->toast());
    }
}

void DashboardActions::setSession(SessionStore *session)
{
    if (m_session == session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &SessionStore::checkingUpdateChanged, this, &DashboardActions::checkingUpdateChanged);
    Q_EMIT sessionChanged();
    Q_EMIT checkingUpdateChanged();
}

QString DashboardActions::appVersion() const
{
    return m_session ? m_session->appVersion() : QCoreApplication::applicationVersion();
}

void DashboardActions::setToast(ToastCenter *toast)
{
    if (m_toast == toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

QCoro::QmlTask DashboardActions::signOut()
{
    return signOutTask();
}

QCoro::QmlTask DashboardActions::checkForUpdate()
{
    return checkForUpdateTask();
}

ToastStyle::Value DashboardActions::updateToastStyle(const UpdateCheckNote &note)
{
    return note.failed ? ToastStyle::Error : ToastStyle::Success;
}

QCoro::Task<> DashboardActions::signOutTask()
{
    // This object goes with the tab shell when the phase changes; the store and the toast center stay.
    const QPointer<SessionStore> session = m_session;
    const QPointer<ToastCenter> toast = m_toast;
    const std::shared_ptr<bool> signingOut = m_signingOut;
    if (!session || *signingOut)
        co_return;
    *signingOut = true;
    co_await session->signOut();
    *signingOut = false;
    if (toast)
        toast->show(QString::fromUtf16(SignedOutText), ToastStyle::Info);
}

QCoro::Task<> DashboardActions::checkForUpdateTask()
{
    const QPointer<SessionStore> session = m_session;
    const QPointer<ToastCenter> toast = m_toast;
    if (!session)
        co_return;
    const std::optional<UpdateCheckNote> note = co_await session->checkForUpdate(false);
    if (note && toast)
        toast->show(note->text, updateToastStyle(*note));
}
