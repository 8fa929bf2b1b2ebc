#include "OpsSection.h"

#include "APIError.h"
#include "OpsJson.h"
#include "VantrelAdminApp.h"

#include <utility>

bool OpsSection::LoadTicket::current() const
{
    return m_board && m_board->alive && m_board->current == m_run;
}

OpsSection::OpsSection(QObject *parent)
    : QObject(parent)
{
}

OpsSection::~OpsSection()
{
    // First: cancel() resumes the waiting load at once, and it must find the section gone.
    m_board->alive = false;
    m_lifetime.end();
    m_scope.cancel();
}

ToastCenter *OpsSection::toast() const
{
    if (m_toast)
        return m_toast;
    VantrelAdminApp *app = VantrelAdminApp::current();
    return app ? app->toast() : nullptr;
}

void OpsSection::setToast(ToastCenter *toast)
{
    if (m_toast == toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

void OpsSection::setReloadTick(int tick)
{
    if (m_reloadTick == tick)
        return;
    m_reloadTick = tick;
    Q_EMIT reloadTickChanged();
    keyMayHaveChanged();
}

void OpsSection::setAutoLoad(bool on)
{
    if (m_autoLoad == on)
        return;
    m_autoLoad = on;
    Q_EMIT autoLoadChanged();
}

void OpsSection::componentComplete()
{
    if (m_autoLoad)
        start();
}

void OpsSection::start()
{
    if (m_started)
        return;
    m_started = true;
    m_key = composeKey();
    startLoad();
}

void OpsSection::present(const QJsonObject &reply)
{
    ++m_board->current; // whatever runs is superseded
    m_scope.cancel();
    m_scope = RequestScope();
    publish(reply);
    setLoading(false);
}

QString OpsSection::composeKey() const
{
    QString key = QString::number(m_reloadTick) + u'-' + QString::number(m_localTick);
    const QStringList filters = keyFilters();
    for (const QString &f : filters)
        key += u'-' + f;
    return key;
}

void OpsSection::keyMayHaveChanged()
{
    const QString key = composeKey();
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT reloadKeyChanged();
    if (m_started)
        startLoad();
}

void OpsSection::bumpLocalTick()
{
    ++m_localTick;
    Q_EMIT localTickChanged();
    keyMayHaveChanged();
}

void OpsSection::startLoad()
{
    // The old load is stale before its requests are aborted: it resumes inside cancel() and must end silently.
    const quint64 run = ++m_board->current;
    m_scope.cancel();
    m_scope = RequestScope();
    setLoading(true);
    drive(LoadTicket(m_board, run));
}

QCoro::Task<> OpsSection::drive(LoadTicket ticket)
{
    std::exception_ptr error;
    try {
        // The requests start inside fetch() before its first co_await, so they all belong to this load's scope.
        QCoro::Task<> task = [&] {
            RequestScope::Use use(m_scope);
            return fetch(ticket);
        }();
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (!ticket)
        co_return; // superseded or gone: the load that replaced it owns the screen
    const QPointer<ToastCenter> toastCenter = toast();
    setLoading(false);
    // Last: a lost sign-in ends the session, which may destroy this section.
    handleOpsError(error, toastCenter);
}

void OpsSection::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    Q_EMIT loadingChanged();
}

OpsSection::WriteClaim OpsSection::claimWrite(const QString &key)
{
    if (m_writes.contains(key))
        return {};
    m_writes.insert(key);
    Q_EMIT writesChanged();
    return WriteClaim(this, lifetime(), key);
}

bool OpsSection::rowWriting(QStringView action, const QJsonObject &row) const
{
    const auto id = opsRowId(row);
    return id && writing(rowKey(action, *id));
}

OpsSection::WriteClaim &OpsSection::WriteClaim::operator=(WriteClaim &&other) noexcept
{
    if (this != &other) {
        release();
        m_section = std::exchange(other.m_section, nullptr);
        m_alive = std::exchange(other.m_alive, std::nullopt);
        m_key = std::move(other.m_key);
    }
    return *this;
}

void OpsSection::WriteClaim::release()
{
    OpsSection *section = std::exchange(m_section, nullptr);
    if (section && m_alive && m_alive->alive() && section->m_writes.remove(m_key))
        Q_EMIT section->writesChanged();
    m_alive.reset();
}

OpsSection::WriteContext OpsSection::writeContext() const
{
    return WriteContext(lifetime(), toast());
}

void OpsSection::showSuccess(const QString &text) const
{
    if (ToastCenter *t = toast())
        t->show(text, ToastStyle::Success);
}

void OpsSection::showError(const QString &text) const
{
    if (ToastCenter *t = toast())
        t->show(text, ToastStyle::Error);
}

APIClient &OpsSection::client()
{
    APIClient *shared = APIClient::shared();
    if (!shared)
        throw APIError::transport(QStringLiteral("未连接服务器"));
    return *shared;
}

QCoro::Task<QJsonObject> OpsSection::readObject(QString path, APIClient::Query query)
{
    const QByteArray body = co_await client().getData(std::move(path), std::move(query));
    co_return opsObjectReply(body);
}

QCoro::Task<std::optional<QByteArray>> OpsSection::WriteContext::send(Method method, QString path, QJsonObject body) const
{
    const QPointer<ToastCenter> toast = m_toast;
    std::exception_ptr error;
    QByteArray reply;
    try {
        QByteArray verb = method == Method::Put ? QByteArrayLiteral("PUT") : method == Method::Patch ? QByteArrayLiteral("PATCH") : QByteArrayLiteral("POST");
        reply = co_await client().sendJSON(std::move(verb), std::move(path), std::move(body));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        handleOpsError(error, toast);
        co_return std::nullopt;
    }
    co_return reply;
}

QCoro::Task<bool> OpsSection::WriteContext::remove(QString path) const
{
    const QPointer<ToastCenter> toast = m_toast;
    std::exception_ptr error;
    try {
        co_await client().deleteRequest(std::move(path));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        handleOpsError(error, toast);
        co_return false;
    }
    co_return true;
}

void OpsSection::WriteContext::success(const QString &text) const
{
    if (m_toast)
        m_toast->show(text, ToastStyle::Success);
}
