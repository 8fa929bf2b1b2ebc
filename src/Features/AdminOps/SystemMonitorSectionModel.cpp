/*
 * Loads the monitor reply as one JSON object and keeps it whole, so the text getters read their
 * fields from it on demand. fetch runs the request and hands back a closure; that closure calls
 * publish, which replaces the stored reply and rebuilds the table rows from its "db_stats" object.
 */
#include "SystemMonitorSectionModel.h"

#include <algorithm>

namespace {
const QString kPath = QStringLiteral("/api/desktop/monitor");

/// Plain code-point order (UTF-16 order differs for characters beyond the basic plane).
bool codePointLess(const QString &a, const QString &b)
{
    // U+1F600 is stored as the units D83D DE00, which would sort before U+FF21; as code points
    // 0x1F600 comes after 0xFF21.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}
} // namespace

SystemMonitorSectionModel::SystemMonitorSectionModel(QObject *parent) : OpsSection(parent)
{
    m_tables = showRows<OpsTableSize>();
}

QString SystemMonitorSectionModel::ramDetail() const
{
    return QStringLiteral("%1/%2 MB")
        .arg(intFromTrimmedDigits(m_data, u"ram_used_mb"))
        .arg(intFromTrimmedDigits(m_data, u"ram_total_mb"));
}

QString SystemMonitorSectionModel::diskDetail() const
{
    return textOrJson(m_data, u"disk_used_gb") + u'/' + textOrJson(m_data, u"disk_total_gb") + QStringLiteral(" GB");
}

QCoro::Task<LoadableViewModel::Publish> SystemMonitorSectionModel::fetch()
{
    const QJsonObject reply = co_await readObject(loadRequests(), kPath);
    co_return [this, reply] { publish(reply); };
}

void SystemMonitorSectionModel::publish(const QJsonObject &reply)
{
    m_data = reply;
    const QJsonObject stats = objectOrEmpty(reply, u"db_stats");
    QStringList names = stats.keys();
    std::sort(names.begin(), names.end(), codePointLess);
    QList<OpsTableSize> rows;
    rows.reserve(names.size());
    for (const QString &name : names)
        rows.append({0, name, textOrJson(stats, name)});
    m_tables->setRows(std::move(rows));
    // Emitted last, so a getter called in answer finds the new reply and rows in place.
    Q_EMIT dataChanged();
}
