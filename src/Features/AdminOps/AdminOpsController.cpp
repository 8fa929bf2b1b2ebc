#include "AdminOpsController.h"

#include "APIClient.h"
#include "Lenient.h"
#include "OpsJson.h"
#include "Outcome.h"
#include "ScopedClient.h"

namespace {

/// The request's reply as one JSON object (opsObjectReply).
QCoro::Task<QJsonObject> objectOf(QCoro::Task<QByteArray> request)
{
    co_return opsObjectReply(co_await std::move(request));
}

} // namespace

AdminOpsController::AdminOpsController(QObject *parent) : QObject(parent) {}

AdminOpsController::~AdminOpsController()
{
    m_lifetime.end();
    m_scope.cancel();
}

void AdminOpsController::setInitialTab(const QString &raw)
{
    if (m_initialTab == raw)
        return;
    m_initialTab = raw;
    Q_EMIT initialTabChanged();
}

void AdminOpsController::setInitialSuperadmin(bool on)
{
    if (m_initialSuperadmin == on)
        return;
    m_initialSuperadmin = on;
    Q_EMIT initialSuperadminChanged();
}

QString AdminOpsController::subtitle() const
{
    return m_isSuperadmin ? QStringLiteral("超级管理员运维与配置中心") : QStringLiteral("主账号管理与排障中心");
}

QList<AdminOpsTab::Value> AdminOpsController::offeredTabs() const
{
    QList<AdminOpsTab::Value> tabs;
    for (AdminOpsTab::Value tab : AdminOpsTab::allCases()) {
        if (m_isSuperadmin || !AdminOpsTab::superadminOnly(tab))
            tabs.append(tab);
    }
    return tabs;
}

QVariantList AdminOpsController::availableTabs() const
{
    QVariantList list;
    for (AdminOpsTab::Value tab : offeredTabs()) {
        list.append(QVariantMap{{QStringLiteral("raw"), AdminOpsTab::rawValue(tab)},
                                {QStringLiteral("label"), AdminOpsTab::label(tab)},
                                {QStringLiteral("active"), tab == m_active}});
    }
    return list;
}

void AdminOpsController::start()
{
    if (m_started)
        return;
    m_started = true;
    setSuperadmin(m_initialSuperadmin);
    const auto tab = requested();
    if (tab && (!AdminOpsTab::superadminOnly(*tab) || m_initialSuperadmin))
        setActive(*tab);
    checkRole();
}

void AdminOpsController::selectTab(const QString &raw)
{
    if (const auto tab = AdminOpsTab::fromRaw(raw))
        setActive(*tab);
}

void AdminOpsController::reload()
{
    ++m_reloadTick;
    Q_EMIT reloadTickChanged();
}

QCoro::Task<> AdminOpsController::checkRole()
{
    const LifetimeToken alive = m_lifetime.token();
    m_roleCheckRunning = true;
    Q_EMIT roleCheckRunningChanged();
    const Outcome<QJsonObject> profile = co_await settle([this] {
        APIClient *api = APIClient::shared();
        if (!api)
            throw APIError::transport(QStringLiteral("未连接服务器"));
        return objectOf(ScopedClient(api, m_scope).getData(QStringLiteral("/api/desktop/me")));
    });
    if (!alive)
        co_return;
    m_roleCheckRunning = false;
    if (!profile.error && textOrJson(*profile.value, u"role") == u"superadmin") {
        setSuperadmin(true);
        // Also over a chip the user tapped meanwhile: the dashboard asked for this section.
        if (const auto tab = requested(); tab && AdminOpsTab::superadminOnly(*tab))
            setActive(*tab);
    }
    Q_EMIT roleCheckRunningChanged();
    handleOpsError(profile.error);
}

void AdminOpsController::setActive(AdminOpsTab::Value tab)
{
    if (m_active == tab)
        return;
    m_active = tab;
    Q_EMIT activeTabChanged();
    Q_EMIT availableTabsChanged();
}

void AdminOpsController::setSuperadmin(bool on)
{
    if (m_isSuperadmin == on)
        return;
    m_isSuperadmin = on;
    Q_EMIT isSuperadminChanged();
    Q_EMIT availableTabsChanged();
}
