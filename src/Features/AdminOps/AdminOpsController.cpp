/*
 * Keeps the operations center's active section and the role that decides which sections it offers.
 * start() seeds both from the initial properties, then checkRole() asks the server for the
 * account's role and may raise it, never lower it. initialSuperadmin counts only in start(), while
 * initialSection is read again when the role reply arrives. The chips follow the role through
 * offered(), so setSuperadmin() announces a changed offer and setActive() only the section.
 */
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
    // A body that is no JSON object throws out of this task, and checkRole() meets it as
    // profile.error.
    co_return opsObjectReply(co_await std::move(request));
}

} // namespace

AdminOpsController::AdminOpsController(QObject *parent) : QObject(parent) {}

AdminOpsController::~AdminOpsController()
{
    // The lifetime ends before the cancel, so a checkRole() resumed by it finds its token dead and
    // leaves the members alone.
    m_lifetime.end();
    m_scope.cancel();
}

void AdminOpsController::setInitialSection(const QString &raw)
{
    if (m_initialSection == raw)
        return;
    m_initialSection = raw;
    Q_EMIT initialSectionChanged();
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

QList<AdminOpsSection::Value> AdminOpsController::offered() const
{
    QList<AdminOpsSection::Value> sections;
    for (AdminOpsSection::Value section : AdminOpsSection::allCases()) {
        // An ordinary account keeps SubAccounts and VerifyLogs; a super-administrator gets all
        // seven sections.
        if (m_isSuperadmin || !AdminOpsSection::superadminOnly(section))
            sections.append(section);
    }
    return sections;
}

QVariantList AdminOpsController::chips() const
{
    QVariantList list;
    for (AdminOpsSection::Value section : offered()) {
        list.append(QVariantMap{{QStringLiteral("raw"), AdminOpsSection::rawValue(section)},
                                {QStringLiteral("label"), AdminOpsSection::label(section)},
                                {QStringLiteral("section"), int(section)}});
    }
    return list;
}

void AdminOpsController::start()
{
    if (m_started)
        return;
    m_started = true;
    setSuperadmin(m_initialSuperadmin);
    const auto section = requested();
    // A superadmin section requested without the initial flag waits: with "orders" and false,
    // SubAccounts stays active until checkRole() confirms the role and switches to Orders.
    if (section && (!AdminOpsSection::superadminOnly(*section) || m_initialSuperadmin))
        setActive(*section);
    checkRole();
}

void AdminOpsController::selectSection(const QString &raw)
{
    if (const auto section = AdminOpsSection::fromRaw(raw))
        setActive(*section);
}

void AdminOpsController::reload()
{
    ++m_reloadTick;
    Q_EMIT reloadTickChanged();
}

QCoro::Task<> AdminOpsController::checkRole()
{
    // Taken before the first suspension, since the controller may be destroyed while the request
    // runs.
    const LifetimeToken alive = m_lifetime.token();
    m_roleCheckRunning = true;
    Q_EMIT roleCheckRunningChanged();
    const Outcome<QJsonObject> profile = co_await settle([this] {
        return objectOf(ScopedClient(APIClient::shared(), m_scope).getData(QStringLiteral("/api/desktop/me")));
    });
    if (!alive)
        co_return;
    // Cleared here but announced only after role and section are settled, so a listener to
    // roleCheckRunningChanged reads the final offer.
    m_roleCheckRunning = false;
    if (!profile.error && textOrJson(*profile.value, u"role") == u"superadmin") {
        setSuperadmin(true);
        // Also over a chip the user tapped meanwhile: the dashboard asked for this section.
        if (const auto section = requested(); section && AdminOpsSection::superadminOnly(*section))
            setActive(*section);
    }
    Q_EMIT roleCheckRunningChanged();
    handleOpsError(profile.error);
}

void AdminOpsController::setActive(AdminOpsSection::Value section)
{
    if (m_active == section)
        return;
    m_active = section;
    Q_EMIT activeSectionChanged();
}

void AdminOpsController::setSuperadmin(bool on)
{
    if (m_isSuperadmin == on)
        return;
    m_isSuperadmin = on;
    Q_EMIT isSuperadminChanged();
    Q_EMIT offerChanged();
}
