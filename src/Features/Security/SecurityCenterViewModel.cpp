/*
 * Loads the security summary and the first incidents together and derives the tab's texts, icons
 * and colour names from the summary. A fetch ends in one of two closures, loaded or denied, which
 * change the members only when they are run. The renderer entry points run those same closures at
 * once, so they end in the same states as a real load. Texts are computed on each read from the
 * snapshot, so snapshotChanged is enough to refresh them.
 */
#include "SecurityCenterViewModel.h"

#include "APIClient.h"

namespace {

// The kind is tested as well as the number, so only an HTTP reply with 403 counts as denied.
bool isForbidden(const APIError &e) { return e.kind() == APIError::Kind::Http && e.status() == 403; }

// Only the first page of 20 is ever asked for, over the last 24 hours.
APIClient::Query summaryQueryItems() { return {{QStringLiteral("hours"), QStringLiteral("24")}}; }

APIClient::Query incidentQueryItems()
{
    return {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("size"), QStringLiteral("20")}};
}

using Summary = SecurityEnvelope<SecuritySnapshot>;
using Page = SecurityEnvelope<SecurityPage>;

} // namespace

SecurityCenterViewModel::SecurityCenterViewModel(QObject *parent)
    : LoadableViewModel(parent)
    , m_incidents(new SecurityIncidentListModel(this))
    , m_reasons(new SecurityReasonListModel(this))
{}

SecurityCenterViewModel::~SecurityCenterViewModel() = default;

qint64 SecurityCenterViewModel::hourFigure() const
{
    // A window of 72 gives 72, while a window of 6 or no snapshot gives 24.
    return m_snapshot && m_snapshot->windowHours > 24 ? m_snapshot->windowHours : 24;
}

QString SecurityCenterViewModel::subtitle() const
{
    if (!m_snapshot)
        return QStringLiteral("实时防护 · 账号与实例安全");
    if (m_snapshot->incidentsWindow != 0)
        return QStringLiteral("近 %1 小时 %2 条防护事件").arg(hourFigure()).arg(m_snapshot->incidentsWindow);
    return QStringLiteral("近 %1 小时无异常").arg(hourFigure());
}

SecurityCenterViewModel::Posture SecurityCenterViewModel::posture() const
{
    if (!m_snapshot)
        return {QStringLiteral("正在获取安全态势"), QStringLiteral("读取中…"), QStringLiteral("shield"),
                QStringLiteral("textSecondary")};
    const qint64 hours = hourFigure();
    // The order decides the result, with critical events first. Ten events of which two are
    // critical give coral, ten with none critical give amber, and zero of both give mint.
    if (m_snapshot->incidentsCritical > 0)
        return {QStringLiteral("有高风险事件"),
                QStringLiteral("近 %1 小时检测到 %2 条高危事件，建议核对对应卡密与设备。")
                    .arg(hours)
                    .arg(m_snapshot->incidentsCritical),
                QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("coral")};
    if (m_snapshot->incidentsWindow > 0)
        return {QStringLiteral("需要关注"),
                QStringLiteral("有 %1 条防护事件，均为中低风险或已自动处置。").arg(m_snapshot->incidentsWindow),
                QStringLiteral("shield.lefthalf.filled"), QStringLiteral("amber")};
    return {QStringLiteral("运行正常"), QStringLiteral("近 %1 小时没有检测到调试、注入或异常验证行为。").arg(hours),
            QStringLiteral("checkmark.shield.fill"), QStringLiteral("mint")};
}

QString SecurityCenterViewModel::riskPillText() const
{
    // Before the first load the pill reads the same as for a summary without critical events.
    if (m_snapshot && m_snapshot->incidentsCritical > 0)
        return QStringLiteral("%1 条高风险").arg(m_snapshot->incidentsCritical);
    return QStringLiteral("无高风险");
}

QString SecurityCenterViewModel::riskPillTone() const
{
    return m_snapshot && m_snapshot->incidentsCritical > 0 ? QStringLiteral("coral") : QStringLiteral("mint");
}

QCoro::Task<LoadableViewModel::Publish> SecurityCenterViewModel::fetch()
{
    // Taken before the wait, so the checks after it can tell whether this load is still the
    // current one.
    const LifetimeToken current = currentLoad();
    const ScopedClient api = loadRequests();
    // Both tasks are created before either is awaited, so the requests do not run one after the
    // other.
    QCoro::Task<Summary> summaryTask = api.getJSON<Summary>(QString::fromLatin1(SummaryPath), summaryQueryItems());
    QCoro::Task<Page> pageTask = api.getJSON<Page>(QString::fromLatin1(IncidentsPath), incidentQueryItems());
    try {
        // The summary first: when it fails, the incident request is ended and only the summary's error counts.
        auto [summary, page] = co_await api.all(std::move(summaryTask), std::move(pageTask));
        // A load that is no longer current returns an empty step, so its late reply changes
        // nothing.
        if (!current)
            co_return Publish();
        co_return loadedStep(std::move(summary.data), std::move(page.data.items));
    } catch (const APIError &e) {
        // Not an error: the account may not see security events. It counts as loaded, earlier data kept.
        if (!isForbidden(e))
            throw;
    }
    // Reached only after a 403, since success has returned by now and other errors were thrown on.
    if (!current)
        co_return Publish();
    co_return deniedStep();
}

LoadableViewModel::Publish SecurityCenterViewModel::loadedStep(SecuritySnapshot snapshot,
                                                               QList<SecurityIncidentItem> incidents)
{
    return [this, snapshot = std::move(snapshot), incidents = std::move(incidents)] {
        // The old flag is remembered before it is cleared, so the denied signal goes out only when
        // access comes back. Both signals follow the last assignment, so listeners never see a new
        // snapshot beside old lists.
        const bool deniedChanges = m_permissionDenied;
        m_snapshot = snapshot;
        m_permissionDenied = false;
        m_reasons->setItems(snapshot.topReasons);
        // The clock is read once per publication, so all incidents are aged against the same
        // moment.
        m_incidents->setItems(incidents, m_clock());
        Q_EMIT snapshotChanged();
        if (deniedChanges)
            Q_EMIT permissionDeniedChanged();
    };
}

LoadableViewModel::Publish SecurityCenterViewModel::deniedStep()
{
    return [this] {
        // A repeated denial emits nothing, and the snapshot and lists from an earlier load are
        // left in place.
        if (m_permissionDenied)
            return;
        m_permissionDenied = true;
        Q_EMIT permissionDeniedChanged();
    };
}

void SecurityCenterViewModel::showReplies(const QJsonValue &summary, const QJsonValue &incidents)
{
    try {
        // The trailing call runs the step at once. Both replies are decoded before the step is
        // built, so a decoding error in either leaves the shown data unchanged and goes to
        // showFailure.
        loadedStep(SecurityEnvelope<SecuritySnapshot>::fromJson(summary).data,
                   SecurityEnvelope<SecurityPage>::fromJson(incidents).data.items)();
    } catch (const DecodingError &e) {
        showFailure(APIError::decoding(e.description()).errorDescription());
    }
}

void SecurityCenterViewModel::showDenied() { deniedStep()(); }

void SecurityCenterViewModel::showFailure(const QString &message)
{
    // The message is wrapped as a server error because handle takes an exception pointer, and no
    // throw is needed to make one.
    handle(std::make_exception_ptr(APIError::server(message)));
}
