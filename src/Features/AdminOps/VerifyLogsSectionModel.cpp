#include "VerifyLogsSectionModel.h"

#include "Formatters.h"
#include "OpsJson.h"
#include "Pasteboard.h"

namespace {
bool passed(const QJsonObject &o) { return dictStr(o, u"result") == u"success"; }
} // namespace

VerifyLogsSectionModel::VerifyLogsSectionModel(QObject *parent) : OpsSection(parent)
{
    m_logs = new OpsRowModel(
        {
            {"passed", [](const QJsonObject &o) { return QVariant(passed(o)); }},
            {"outcomeLabel", [](const QJsonObject &o) { return QVariant(dictStr(o, u"outcome_label")); }},
            {"softwareName", [](const QJsonObject &o) { return QVariant(dictStr(o, u"software_name")); }},
            {"time",
             [](const QJsonObject &o) { return QVariant(DateFormatterHelper::dateTime(dictStr(o, u"timestamp"))); }},
            {"reason", [](const QJsonObject &o) { return QVariant(dictStr(o, u"reason_display")); }},
            {"keyLine",
             [](const QJsonObject &o) {
                 return QVariant(QStringLiteral("卡:") + dictStr(o, u"card_key_masked") + QStringLiteral(" · IP:")
                                 + dictStr(o, u"ip"));
             }},
            {"ip", [](const QJsonObject &o) { return QVariant(dictStr(o, u"ip")); }},
        },
        this);
    m_paging = new OpsPaging(PageSize, this);
    connect(m_paging, &OpsPaging::pageRequested, this, &VerifyLogsSectionModel::setPage);
    connect(this, &VerifyLogsSectionModel::filtersChanged, m_paging, [this] { m_paging->setPage(m_page); });
}

void VerifyLogsSectionModel::setFilter(QString &filter, const QString &value)
{
    if (filter == value && m_page == 1)
        return;
    filter = value;
    m_page = 1;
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
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT filtersChanged();
    keyMayHaveChanged();
}

QStringList VerifyLogsSectionModel::keyFilters() const
{
    return {m_resultFilter, m_timeRange, QString::number(m_page)};
}

APIClient::Query VerifyLogsSectionModel::query() const
{
    APIClient::Query q{{QStringLiteral("time_range"), m_timeRange},
                       {QStringLiteral("page"), QString::number(m_page)},
                       {QStringLiteral("page_size"), QString::number(PageSize)}};
    if (!m_resultFilter.isEmpty())
        q.insert(QStringLiteral("result"), m_resultFilter);
    if (!m_keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), m_keyword);
    return q;
}

void VerifyLogsSectionModel::search()
{
    if (m_page != 1) {
        m_page = 1;
        Q_EMIT filtersChanged();
    }
    bumpLocalTick();
}

void VerifyLogsSectionModel::copyIp(int row)
{
    Pasteboard::copyText(m_logs->value(row, "ip").toString());
    showSuccess(QStringLiteral("已复制 IP"));
}

QCoro::Task<LoadableViewModel::Publish> VerifyLogsSectionModel::fetch()
{
    QString path = QStringLiteral("/api/desktop/verification-logs");
    const QJsonObject reply = co_await readObject(std::move(path), query());
    co_return [this, reply] { publish(reply); };
}

void VerifyLogsSectionModel::publish(const QJsonObject &reply)
{
    m_stats = dictObject(reply, u"stats");
    m_total = ::dictInt(reply, u"total");
    m_paging->setTotal(m_total);
    m_logs->setRows(dictObjectList(reply, u"items"));
    Q_EMIT replyChanged();
}
