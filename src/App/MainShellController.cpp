/*
 * Tracks which tab is selected and which have been shown, and ends the session when its loss is
 * reported. Selection works before start(), but the shown list and the enter and leave signals
 * begin with it.
 */
#include "MainShellController.h"

#include "Notifications.h"
#include "SessionStore.h"
#include "ToastCenter.h"

#include <QVariantMap>

#include <utility>

MainShellController::MainShellController(QObject *parent) : QObject(parent), m_session(SessionStore::shared())
{
    if (m_session)
        connect(m_session, &SessionStore::phaseChanged, this, &MainShellController::onPhaseChanged);
    connect(&Notifications::instance(), &Notifications::sessionExpired, this,
            &MainShellController::handleSessionExpired);
}

MainShellController::~MainShellController() = default;

// A position in m_order, not the enumerator's value: with the order Security, Dashboard, the tab
// Dashboard gives 1. It is -1 if the order lacks the current tab.
int MainShellController::currentIndex() const { return int(m_order.indexOf(m_current)); }

QVariantList MainShellController::tabs() const
{
    QVariantList list;
    for (AppTab::Value tab : m_order) {
        list.append(QVariantMap{{QStringLiteral("tab"), int(tab)},
                                {QStringLiteral("raw"), AppTab::rawValue(tab)},
                                {QStringLiteral("title"), AppTab::title(tab)},
                                {QStringLiteral("symbol"), AppTab::symbol(tab)}});
    }
    return list;
}

void MainShellController::goToTab(AppTab::Value tab)
{
    if (!m_order.contains(tab) || tab == m_current)
        return;
    const AppTab::Value left = std::exchange(m_current, tab);
    const int index = currentIndex();
    const bool first = !m_shown.contains(index);
    // Both fields change before any signal, so a handler of currentTabChanged already finds the
    // new tab in shownTabs. Going from Dashboard to Cards for the first time in the default order
    // turns [0] into [0, 2].
    if (first && m_started)
        m_shown.append(index);
    Q_EMIT currentTabChanged();
    if (!m_started)
        return;
    if (first)
        Q_EMIT shownTabsChanged();
    Q_EMIT tabLeft(left);
    Q_EMIT tabBecameCurrent(tab);
}

void MainShellController::start()
{
    if (m_started)
        return;
    m_started = true;
    m_shown.append(currentIndex());
    Q_EMIT shownTabsChanged();
    Q_EMIT tabBecameCurrent(m_current);
}

void MainShellController::onPhaseChanged()
{
    if (m_session && m_session->phase() != SessionStore::Phase::SignedIn)
        m_ended = true;
}

void MainShellController::handleSessionExpired()
{
    SessionStore *session = m_session;
    if (m_ended || !session || session->phase() != SessionStore::Phase::SignedIn)
        return;
    // Set before the calls below, so a further report, even one raised during them, stops at the
    // check above.
    m_ended = true;
    ToastCenter::shared()->show(QString::fromUtf16(ExpiredText), ToastStyle::Error);
    session->endExpiredSession();
}
