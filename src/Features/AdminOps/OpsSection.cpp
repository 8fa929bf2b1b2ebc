/*
 * Drives the loading of a section by comparing keys: setters and ticks lead to
 * keyMayHaveChanged(), which loads only if the composed key differs from the stored one and
 * start() has run. Writes go a separate way, through a WriteContext that uses the shared client
 * and reports failures itself, so they need nothing from the section.
 */
#include "OpsSection.h"

#include "OpsJson.h"
#include "Outcome.h"
#include "ToastCenter.h"

#include <utility>

OpsSection::OpsSection(QObject *parent) : LoadableViewModel(parent, LoadMode::Supersede)
{
    // Every failure is a toast (or, for a lost sign-in, the end of the session); no section shows an error view.
    setFailureReporter([this](std::exception_ptr error) { handleOpsError(error); });
    setStateRule(StateRule::Section);
    // Passes the gate's signal on, so listeners need only the section.
    connect(&m_gate, &WriteGate::changed, this, &OpsSection::writesChanged);
}

OpsSection::~OpsSection()
{
    // First: the load resumes inside the cancellation, and it must find the section gone.
    endLifetime();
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
    // QML calls this after the initial property values are set, so the first load sees them.
    if (m_autoLoad)
        start();
}

void OpsSection::start()
{
    if (m_started)
        return;
    m_started = true;
    // Stores the key this load stands for; later changes are measured against it.
    m_key = composeKey();
    startLoad();
}

void OpsSection::present(const QJsonObject &reply)
{
    // Must come before publish(), or a running load could overwrite the presented reply.
    abandonLoad(); // whatever runs is superseded
    publish(reply);
    contentMayHaveChanged();
}

QString OpsSection::composeKey() const
{
    // Ticks 2 and 1 with filters "paid" and "3" give "2-1-paid-3".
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
    // Before start() the key is still stored and signalled, but nothing is loaded.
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
    // isLoading goes up before this returns: the section shows its loading view from its start.
    load();
}

void OpsSection::followWrites(RowListModel *rows, const QList<std::pair<int, QString>> &writes)
{
    for (const auto &[role, action] : writes)
        m_gate.markRows(rows, role, action);
}

OpsSection::WriteContext OpsSection::writeContext() const { return WriteContext(lifetime()); }

void OpsSection::showError(const QString &text) const { ToastCenter::shared()->show(text, ToastStyle::Error); }

// Path and query are taken by value, so they live in the coroutine frame across the wait.
QCoro::Task<QJsonObject> OpsSection::readObject(ScopedClient api, QString path, ScopedClient::Query query)
{
    const QByteArray body = co_await api.getData(std::move(path), std::move(query));
    co_return opsObjectReply(body);
}

QCoro::Task<std::optional<QByteArray>> OpsSection::WriteContext::send(Method method, QString path,
                                                                      QJsonObject body) const
{
    QByteArray verb = method == Method::Put     ? QByteArrayLiteral("PUT")
                      : method == Method::Patch ? QByteArrayLiteral("PATCH")
                                                : QByteArrayLiteral("POST");
    // settle() hands a failure back in reply.error, so it is checked before the value is used.
    Outcome<QByteArray> reply = co_await settle(
        [&] { return client().sendJSON(std::move(verb), std::move(path), std::move(body)); });
    if (reply.error) {
        handleOpsError(reply.error);
        co_return std::nullopt;
    }
    co_return std::move(reply.value);
}

QCoro::Task<bool> OpsSection::WriteContext::remove(QString path) const
{
    // Only success matters here; the reply's text is dropped.
    const Outcome<QString> reply = co_await settle([&] { return client().deleteRequest(std::move(path)); });
    if (reply.error) {
        handleOpsError(reply.error);
        co_return false;
    }
    co_return true;
}
