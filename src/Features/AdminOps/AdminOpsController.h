#pragma once

#include "AdminOpsSection.h"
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
    /// The raw value of the section to open first, as the dashboard names it.
    Q_PROPERTY(QString initialSection READ initialSection WRITE setInitialSection NOTIFY initialSectionChanged)
    Q_PROPERTY(bool initialSuperadmin READ initialSuperadmin WRITE setInitialSuperadmin NOTIFY initialSuperadminChanged)
    Q_PROPERTY(bool isSuperadmin READ isSuperadmin NOTIFY isSuperadminChanged)
    Q_PROPERTY(int reloadTick READ reloadTick NOTIFY reloadTickChanged)
    Q_PROPERTY(QString title READ title NOTIFY activeSectionChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY isSuperadminChanged)
    /// The chips: {raw, label, section} per offered section, in order. They change only with the offer, so
    /// choosing a chip leaves the strip as it stands.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY offerChanged)
    /// The section on screen, by value.
    Q_PROPERTY(AdminOpsSection::Value activeSection READ activeSection NOTIFY activeSectionChanged)
    Q_PROPERTY(bool roleCheckRunning READ roleCheckRunning NOTIFY roleCheckRunningChanged)

public:
    explicit AdminOpsController(QObject *parent = nullptr);
    ~AdminOpsController() override;

    [[nodiscard]] QString initialSection() const { return m_initialSection; }
    void setInitialSection(const QString &raw);
    [[nodiscard]] bool initialSuperadmin() const { return m_initialSuperadmin; }
    void setInitialSuperadmin(bool on);

    [[nodiscard]] bool isSuperadmin() const { return m_isSuperadmin; }
    [[nodiscard]] int reloadTick() const { return m_reloadTick; }
    [[nodiscard]] QString title() const { return AdminOpsSection::label(m_active); }
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QList<AdminOpsSection::Value> offered() const;
    [[nodiscard]] QVariantList chips() const;
    [[nodiscard]] AdminOpsSection::Value activeSection() const { return m_active; }
    [[nodiscard]] bool roleCheckRunning() const { return m_roleCheckRunning; }

    /// The center came on screen: settles the first section and runs the role check (once).
    Q_INVOKABLE void start();
    /// A chip was tapped (by the raw value of its section).
    Q_INVOKABLE void selectSection(const QString &raw);
    /// The header's reload button.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void initialSectionChanged();
    void initialSuperadminChanged();
    void isSuperadminChanged();
    void activeSectionChanged();
    void reloadTickChanged();
    void offerChanged();
    void roleCheckRunningChanged();

private:
    QCoro::Task<> checkRole();
    void setActive(AdminOpsSection::Value section);
    void setSuperadmin(bool on);
    [[nodiscard]] std::optional<AdminOpsSection::Value> requested() const
    {
        return AdminOpsSection::fromRaw(m_initialSection);
    }

    LifetimeGuard m_lifetime;
    RequestScope m_scope;
    QString m_initialSection;
    bool m_initialSuperadmin = false;
    bool m_isSuperadmin = false;
    AdminOpsSection::Value m_active = AdminOpsSection::SubAccounts;
    int m_reloadTick = 0;
    bool m_started = false;
    bool m_roleCheckRunning = false;
};
