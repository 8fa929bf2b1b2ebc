/*
 * Turns the filters, the search and the page into a request for verification logs, and the reply
 * into rows and counters. Both filter setters go through setFilters, whose result decides whether
 * filtersChanged is emitted. query adds the filters to the base's page query, and fetch returns a
 * closure that hands the reply to publish.
 */
#include "VerifyLogsSectionModel.h"

#include "Formatters.h"
#include "Lenient.h"
#include "OpsJson.h"

VerifyLogsSectionModel::VerifyLogsSectionModel(QObject *parent)
    : OpsSearchSection({Search::OnRequest, QStringLiteral("keyword"), PageSize}, parent)
{
    m_logs = showRows<OpsVerifyLog>();
}

void VerifyLogsSectionModel::setResultFilter(const QString &value)
{
    if (setFilters({{&m_resultFilter, value}}))
        Q_EMIT filtersChanged();
}

void VerifyLogsSectionModel::setTimeRange(const QString &value)
{
    if (setFilters({{&m_timeRange, value}}))
        Q_EMIT filtersChanged();
}

QStringList VerifyLogsSectionModel::listFilters() const { return {m_resultFilter, m_timeRange}; }

APIClient::Query VerifyLogsSectionModel::query() const
{
    APIClient::Query q = pageQuery();
    // The time range goes with each request; an empty result filter sets no limit and is left out.
    q.insert(QStringLiteral("time_range"), m_timeRange);
    if (!m_resultFilter.isEmpty())
        q.insert(QStringLiteral("result"), m_resultFilter);
    return q;
}

void VerifyLogsSectionModel::copyIp(int row) { copyWithToast(m_logs->at(row).ip, QStringLiteral("已复制 IP")); }

QCoro::Task<LoadableViewModel::Publish> VerifyLogsSectionModel::fetch()
{
    QString path = QStringLiteral("/api/desktop/verification-logs");
    const QJsonObject reply = co_await readObject(loadRequests(), std::move(path), query());
    co_return [this, reply] { publish(reply); };
}

void VerifyLogsSectionModel::publish(const QJsonObject &reply)
{
    m_stats = objectOrEmpty(reply, u"stats");
    setTotal(intFromTrimmedDigits(reply, u"total"));
    m_logs->setRows(readRecords<OpsVerifyLog>(objectListOrEmpty(reply, u"items")));
    // Emitted once counters, total and rows are replaced, as the counter getters read m_stats when
    // called.
    Q_EMIT replyChanged();
}
