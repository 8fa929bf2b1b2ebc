#pragma once

#include "AppTab.h"
#include "SessionStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/**
 * The state of one tab shell: the selected tab, which tabs have been shown (a tab is built when first
 * shown), and the one place where a lost sign-in ends the session. Lives exactly as long as its shell, and
 * follows the session that was shared when it was made.
 */
class MainShellController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppTab::Value currentTab READ currentTab WRITE goToTab NOTIFY currentTabChanged)
    /// Index of the current tab in the shell's order.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentTabChanged)
    /// Indices of the tabs shown at least once.
    Q_PROPERTY(QList<int> shownTabs READ shownTabs NOTIFY shownTabsChanged)
    /// Each tab as {tab, raw, title, symbol}, in order.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    static constexpr const char16_t *ExpiredText = u"会话已过期，请重新登录";

    explicit MainShellController(QObject *parent = nullptr);
    ~MainShellController() override;

    [[nodiscard]] AppTab::Value currentTab() const { return m_current; }
    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] QList<int> shownTabs() const { return m_shown; }
    [[nodiscard]] QVariantList tabs() const;

    /// Shows the tabs in another order than the table's, before start(): a shell whose order is not the
    /// enumeration's must still tell each screen by its tab's value.
    void setOrder(const QList<AppTab::Value> &order) { m_order = order; }

    /// Selects a tab at once; the action the dashboard receives.
    Q_INVOKABLE void goToTab(AppTab::Value tab);
    /// The shell is on screen: the first tab counts as shown and is told it became current.
    Q_INVOKABLE void start();

    /// Ends a lost session: only while signed in, so it runs once however many requests report it, and
    /// never for a shell whose session has already ended.
    void handleSessionExpired();

Q_SIGNALS:
    void currentTabChanged();
    void shownTabsChanged();
    /// Each time a tab becomes the current one (the first time right after it was built).
    void tabBecameCurrent(AppTab::Value tab);
    /// Each time the current tab is left for another, before that one is told it became current.
    void tabLeft(AppTab::Value tab);

private:
    void onPhaseChanged();

    /// The session this shell shows: the shared one when the shell was made.
    QPointer<SessionStore> m_session;
    QList<AppTab::Value> m_order = AppTab::allCases();
    AppTab::Value m_current = AppTab::Dashboard;
    QList<int> m_shown;
    bool m_started = false;
    /// Set for good once the phase leaves signedIn: this shell's session is over.
    bool m_ended = false;
};
