#pragma once

#include "AdminOpsTab.h"
#include "LoadableViewModel.h"
#include "RequestScope.h"
#include "ToastCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * The operations center's own state: which sections it offers, which one shows, the header's texts and
 * reload counter, and the role check that runs once when the center comes on screen and can only raise
 * the account to super-administrator.
 */
class AdminOpsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initialTab READ initialTab WRITE setInitialTab NOTIFY initialTabChanged)
    Q_PROPERTY(bool initialSuperadmin READ initialSuperadmin WRITE setInitialSuperadmin NOTIFY initialSuperadminChanged)
    Q_PROPERTY(bool isSuperadmin READ isSuperadmin NOTIFY isSuperadminChanged)
    /// The raw value of the section on screen.
    Q_PROPERTY(QString activeTab READ activeTab NOTIFY activeTabChanged)
    Q_PROPERTY(int reloadTick READ reloadTick NOTIFY reloadTickChanged)
    Q_PROPERTY(QString title READ title NOTIFY activeTabChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY isSuperadminChanged)
    /// The chips: {raw, label, active} per offered section, in order.
    Q_PROPERTY(QVariantList availableTabs READ availableTabs NOTIFY availableTabsChanged)
    /// The section on screen, by value.
    Q_PROPERTY(AdminOpsTab::Value activeSection READ activeSection NOTIFY activeTabChanged)
    Q_PROPERTY(bool roleCheckRunning READ roleCheckRunning NOTIFY roleCheckRunningChanged)

public:
    explicit AdminOpsController(QObject *parent = nullptr);
    ~AdminOpsController() override;

    [[nodiscard]] QString initialTab() const { return m_initialTab; }
    void setInitialTab(const QString &raw);
    [[nodiscard]] bool initialSuperadmin() const { return m_initialSuperadmin; }
    void setInitialSuperadmin(bool on);

    [[nodiscard]] bool isSuperadmin() const { return m_isSuperadmin; }
    [[nodiscard]] AdminOpsTab::Value active() const { return m_active; }
    [[nodiscard]] QString activeTab() const { return AdminOpsTab::rawValue(m_active); }
    [[nodiscard]] int reloadTick() const { return m_reloadTick; }
    [[nodiscard]] QString title() const { return AdminOpsTab::label(m_active); }
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QList<AdminOpsTab::Value> offeredTabs() const;
    [[nodiscard]] QVariantList availableTabs() const;
    [[nodiscard]] AdminOpsTab::Value activeSection() const { return m_active; }
    [[nodiscard]] bool roleCheckRunning() const { return m_roleCheckRunning; }

    /// The center came on screen: settles the first section and runs the role check (once).
    Q_INVOKABLE void start();
    /// A chip was tapped.
    Q_INVOKABLE void selectTab(const QString &raw);
    /// The header's reload button.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void initialTabChanged();
    void initialSuperadminChanged();
    void isSuperadminChanged();
    void activeTabChanged();
    void reloadTickChanged();
    void availableTabsChanged();
    void roleCheckRunningChanged();

private:
    QCoro::Task<> checkRole();
    void setActive(AdminOpsTab::Value tab);
    void setSuperadmin(bool on);
    [[nodiscard]] std::optional<AdminOpsTab::Value> requested() const { return AdminOpsTab::fromRaw(m_initialTab); }

    LifetimeGuard m_lifetime;
    RequestScope m_scope;
    QString m_initialTab;
    bool m_initialSuperadmin = false;
    bool m_isSuperadmin = false;
    AdminOpsTab::Value m_active = AdminOpsTab::SubAccounts;
    int m_reloadTick = 0;
    bool m_started = false;
    bool m_roleCheckRunning = false;
};
