#include "VerifyLogsSectionModel.h"

#include "Formatters.h"
#include "Lenient.h"
#include "OpsJson.h"

namespace {
bool passed(const QJsonObject &o) { return textOrJson(o, u"result") == u"success"; }
} // namespace

VerifyLogsSectionModel::VerifyLogsSectionModel(QObject *parent) : OpsSection(parent)
{
    m_logs = showRows<OpsVerifyLog>();
    m_paging = new OpsPaging(PageSize, this);
    connect(m_paging, &OpsPaging::pageRequested, this, &VerifyLogsSectionModel::setPage);
}

void VerifyLogsSectionModel::setFilter(QString &filter, const QString &value)
{
    if (filter == value && m_paging->page() == 1)
        return;
    filter = value;
    m_paging->setPage(1);
    Q_EMIT filtersChanged();
    keyMayHaveChanged();
}

void VerifyLogsSectionModel::setResultFilter(const QString &value) { setFilter(m_resultFilter, value); }

void VerifyLogsSectionModel::setTimeRange(const QString &value) { setFilter(m_timeRange, value); }

void VerifyLogsSectionModel::setKeyword(const QString &text)
{
    if (m_keyword == text)
        return;
    m_keyword = text;
    Q_EMIT keywordChanged();
}

void VerifyLogsSectionModel::setPage(qint64 page)
{
    if (m_paging->page() == page)
        return;
    m_paging->setPage(page);
    Q_EMIT filtersChanged();
    keyMayHaveChanged();
}

QStringList VerifyLogsSectionModel::keyFilters() const
{
    return {m_resultFilter, m_timeRange, QString::number(m_paging->page())};
}

APIClient::Query VerifyLogsSectionModel::query() const
{
    APIClient::Query q{{QStringLiteral("time_range"), m_timeRange},
                       {QStringLiteral("page"), QString::number(m_paging->page())},
                       {QStringLiteral("page_size"), QString::number(PageSize)}};
    if (!m_resultFilter.isEmpty())
        q.insert(QStringLiteral("result"), m_resultFilter);
    if (!m_keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), m_keyword);
    return q;
}

void VerifyLogsSectionModel::search()
{
    if (m_paging->page() != 1) {
        m_paging->setPage(1);
        Q_EMIT filtersChanged();
    }
    bumpLocalTick();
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
    m_paging->setTotal(intFromTrimmedDigits(reply, u"total"));
    m_logs->setRows(readRecords<OpsVerifyLog>(objectListOrEmpty(reply, u"items")));
    Q_EMIT replyChanged();
}
