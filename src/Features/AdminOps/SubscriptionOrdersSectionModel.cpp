/*
 * Shows subscription orders page by page with their income summary, and runs bulk commands on the
 * selected ones. Status, date range and provider go through chooseFilters() into query(), which
 * fetch() sends; publish() then stores the summary, the total and the rows. Labels, chips and
 * benchmarks are computed from that summary and the filters when read, so the constructor links
 * their signals to the changes they depend on. The selection is kept as marks on m_orders, is
 * dropped at each publish, and is what runOrderCmd() sends.
 */
#include "SubscriptionOrdersSectionModel.h"

#include "Formatters.h"

#include <QJsonArray>

namespace {
const QString kListPath = QStringLiteral("/api/desktop/orders/list");
const QString kCommandPath = QStringLiteral("/api/desktop/orders/command");
const QString kDot = QStringLiteral(" · ");
} // namespace

SubscriptionOrdersSectionModel::SubscriptionOrdersSectionModel(QObject *parent)
    : OpsSearchSection({Search::OnRequest, QStringLiteral("q"), PageSize}, parent)
{
    m_orders = showRows<OpsOrder>();
    // The chip label and the benchmarks store nothing themselves, so they must be announced again
    // when a source changes. The benchmarks depend on the filters for their active mark and on the
    // reply for their figures.
    connect(this, &SubscriptionOrdersSectionModel::filtersChanged, this,
            &SubscriptionOrdersSectionModel::filterChipChanged);
    connect(this, &SubscriptionOrdersSectionModel::filtersChanged, this,
            &SubscriptionOrdersSectionModel::benchmarksChanged);
    connect(this, &SubscriptionOrdersSectionModel::replyChanged, this,
            &SubscriptionOrdersSectionModel::benchmarksChanged);
    connect(this, &SubscriptionOrdersSectionModel::showMoreFiltersChanged, this,
            &SubscriptionOrdersSectionModel::filterChipChanged);
    connect(this, &OpsSearchSection::searchTextChanged, this, &SubscriptionOrdersSectionModel::filterChipChanged);
}

// The three filters are set in one step, so changing two of them, as tapBenchmark() does, emits
// filtersChanged once. Nothing is emitted when setFilters() returns false.
void SubscriptionOrdersSectionModel::chooseFilters(const QString &status, const QString &dateRange,
                                                   const QString &provider)
{
    if (setFilters({{&m_status, status}, {&m_dateRange, dateRange}, {&m_provider, provider}}))
        Q_EMIT filtersChanged();
}

void SubscriptionOrdersSectionModel::setStatusFilter(const QString &value)
{
    chooseFilters(value, m_dateRange, m_provider);
}

void SubscriptionOrdersSectionModel::setDateRange(const QString &value) { chooseFilters(m_status, value, m_provider); }

void SubscriptionOrdersSectionModel::setProviderFilter(const QString &value)
{
    chooseFilters(m_status, m_dateRange, value);
}

// The status is left out, since it has its own chips: "paid" with "month" and no provider counts
// as 1.
int SubscriptionOrdersSectionModel::extraFilterCount() const
{
    return (m_dateRange.isEmpty() ? 0 : 1) + (m_provider.isEmpty() ? 0 : 1);
}

QString SubscriptionOrdersSectionModel::filterChipLabel() const
{
    // The count wins over the open state: with one extra filter the chip reads "筛选·1" even while
    // the additional filters are shown.
    if (const int n = extraFilterCount(); n > 0)
        return QStringLiteral("筛选·%1").arg(n);
    return m_showMore ? QStringLiteral("收起") : QStringLiteral("筛选");
}

QString SubscriptionOrdersSectionModel::scopeLabel() const
{
    return orDefault(textOrJson(m_summary, u"scope_label"), QStringLiteral("当前筛选实收"));
}

// The amount sits one level down, in "amounts_yuan", and is handled as text, so its decimals are
// shown as received. Without one, "0.00" is shown.
QString SubscriptionOrdersSectionModel::paidAmount() const
{
    return orDefault(textOrJson(objectOrEmpty(m_summary, u"amounts_yuan"), u"paid"), QStringLiteral("0.00"));
}

QString SubscriptionOrdersSectionModel::summaryPill() const
{
    const QJsonObject c = counts();
    return QStringLiteral("已付 %1 · 待付 %2")
        .arg(intFromTrimmedDigits(c, u"paid"))
        .arg(intFromTrimmedDigits(c, u"pending"));
}

// Each chip pairs a count with the value for the status filter. The first counts "all" but carries
// an empty value, because an empty status means no filter.
QVariantList SubscriptionOrdersSectionModel::statusChips() const
{
    const QJsonObject c = counts();
    const auto chip = [&](const char16_t *label, const char16_t *key, const QString &value) {
        return QVariantMap{
            {QStringLiteral("label"), QString::fromUtf16(label) + u' ' + QString::number(intFromTrimmedDigits(c, key))},
            {QStringLiteral("value"), value}};
    };
    return {chip(u"全部", u"all", QString()), chip(u"已付", u"paid", QStringLiteral("paid")),
            chip(u"待付", u"pending", QStringLiteral("pending")), chip(u"过期", u"expired", QStringLiteral("expired"))};
}

QVariantList SubscriptionOrdersSectionModel::benchmarks() const
{
    const QJsonObject all = objectOrEmpty(m_summary, u"benchmarks");
    QVariantList list;
    // The key serves twice, as the field in the summary and as the date range to filter by, so
    // both must keep the same spelling. A count of 3 for today gives the caption "今日 · 3笔".
    for (const auto &[key, title] :
         {std::pair{u"today", u"今日"}, std::pair{u"month", u"本月"}, std::pair{u"year", u"今年"}}) {
        const QJsonObject bench = objectOrEmpty(all, key);
        const QString k = QString::fromUtf16(key);
        list.append(QVariantMap{
            {QStringLiteral("key"), k},
            {QStringLiteral("caption"), QString::fromUtf16(title) + kDot
                                            + QString::number(intFromTrimmedDigits(bench, u"count"))
                                            + QStringLiteral("笔")},
            {QStringLiteral("amount"), u'¥' + orDefault(textOrJson(bench, u"amount_yuan"), QStringLiteral("0.00"))},
            {QStringLiteral("active"), m_dateRange == k && m_status == u"paid"},
        });
    }
    return list;
}

// Any action other than "delete_unpaid" gets the closing question, so a new command needs its own
// branch here. The number is the selection count at the time of the call.
Confirmation::Prompt SubscriptionOrdersSectionModel::commandPrompt(const QString &action) const
{
    const QString n = QString::number(selectionCount());
    if (action == u"delete_unpaid")
        return {QStringLiteral("确认清理未付/过期订单"),
                QStringLiteral("确定删除所选 ") + n
                    + QStringLiteral(" 笔未支付或已过期订单吗？（已支付订单受财务保护不会被删除）"),
                QStringLiteral("确认"), true};
    return {QStringLiteral("确认关闭待支付订单"),
            QStringLiteral("确定将所选 ") + n + QStringLiteral(" 笔待支付订单标记为已过期吗？"), QStringLiteral("确认"),
            false};
}

QStringList SubscriptionOrdersSectionModel::listFilters() const { return {m_status, m_dateRange, m_provider}; }

// Empty filters are left out of the request instead of being sent as blank values.
APIClient::Query SubscriptionOrdersSectionModel::query() const
{
    APIClient::Query query = pageQuery();
    const auto add = [&](const QString &name, const QString &value) {
        if (!value.isEmpty())
            query.insert(name, value);
    };
    add(QStringLiteral("status"), m_status);
    add(QStringLiteral("provider"), m_provider);
    add(QStringLiteral("date_range"), m_dateRange);
    return query;
}

void SubscriptionOrdersSectionModel::toggleMoreFilters()
{
    m_showMore = !m_showMore;
    Q_EMIT showMoreFiltersChanged();
}

// A tap on the active benchmark clears status and date range; any other tap sets both. With
// "month" active, "month" again shows orders of every status and date, while "year" moves to this
// year's paid ones. The provider stays in either case.
void SubscriptionOrdersSectionModel::tapBenchmark(const QString &key)
{
    if (m_dateRange == key && m_status == u"paid")
        chooseFilters(QString(), QString(), m_provider);
    else
        chooseFilters(QStringLiteral("paid"), key, m_provider);
}

// The filters are cleared directly rather than through chooseFilters(), so the signal and the load
// follow even when no filter was set. The load is requested last, once the values that query()
// reads are empty.
void SubscriptionOrdersSectionModel::reset()
{
    // Always a fresh load: results of a search whose text is now gone must not stay on screen.
    m_status.clear();
    m_dateRange.clear();
    m_provider.clear();
    toFirstPage();
    setSearchText(QString());
    Q_EMIT filtersChanged();
    bumpLocalTick();
}

void SubscriptionOrdersSectionModel::toggleSelected(int row)
{
    // An order without an id cannot be named in a command's "pks".
    const auto id = m_orders->idOf(row);
    if (!id)
        return;
    // This is a copy of the marks; setSelection() writes the changed set back and announces it.
    QSet<qint64> ids = selectedIds();
    if (!ids.remove(*id))
        ids.insert(*id);
    setSelection(std::move(ids));
}

// Just the rows now in the model are considered, so selectAll() does not reach orders on other
// pages. Rows with id 0 are skipped for the same reason as in toggleSelected().
QSet<qint64> SubscriptionOrdersSectionModel::selectableIds() const
{
    QSet<qint64> ids;
    for (const OpsOrder &o : m_orders->rows()) {
        if (o.id != 0)
            ids.insert(o.id);
    }
    return ids;
}

void SubscriptionOrdersSectionModel::selectAll() { setSelection(selectableIds()); }

void SubscriptionOrdersSectionModel::clearSelection() { setSelection({}); }

void SubscriptionOrdersSectionModel::setSelection(QSet<qint64> ids)
{
    if (ids == selectedIds())
        return;
    m_orders->setMarked(OpsOrder::SelectedRole, std::move(ids));
    Q_EMIT selectionChanged();
    // An open question quotes the number of orders, and runOrderCmd() reads the selection when the
    // user confirms. The prompt is rebuilt so that the number agreed to is the number sent.
    if (confirmation()->pending())
        confirmation()->setPrompt(commandPrompt(m_pendingCommand));
}

void SubscriptionOrdersSectionModel::askPending(const QString &action)
{
    // The action is remembered because setSelection() needs it to rebuild the question while it is
    // open.
    m_pendingCommand = action;
    confirmation()->ask(commandPrompt(action), [this, action] { runOrderCmd(action); });
}

void SubscriptionOrdersSectionModel::copyTradeNo(int row)
{
    copyWithToast(m_orders->at(row).outTradeNo, QStringLiteral("已复制订单号"));
}

void SubscriptionOrdersSectionModel::runOrderCmd(const QString &action)
{
    // One command at a time: a second tap would run the command again on the same orders.
    WriteClaim claim = claimWrite(QStringLiteral("command"));
    if (!claim)
        return;
    // The ids are read now and not when the question was asked, so changes to the selection in
    // between count.
    QJsonArray pks;
    for (qint64 id : selectedIds())
        pks.append(id);
    sendCommand(std::move(claim), QJsonObject{{QStringLiteral("action"), action}, {QStringLiteral("pks"), pks}});
}

QCoro::Task<> SubscriptionOrdersSectionModel::sendCommand([[maybe_unused]] WriteClaim claim, QJsonObject body)
{
    const WriteContext ctx = writeContext();
    const std::optional<QByteArray> reply = co_await ctx.send(Method::Post, kCommandPath, std::move(body));
    // Without a reply there is neither a toast nor a reload, and the selection stays for another
    // try.
    if (!reply)
        co_return;
    try {
        const QJsonObject answer = opsObjectReply(*reply);
        toastSuccess(orDefault(textOrJson(answer, u"msg"), QStringLiteral("操作成功")));
    } catch (const APIError &) {
        // A reply that is not an object still counts as done, without a toast.
    }
    if (ctx.alive())
        bumpLocalTick();
}

QCoro::Task<LoadableViewModel::Publish> SubscriptionOrdersSectionModel::fetch()
{
    const QJsonObject reply = co_await readObject(loadRequests(), kListPath, query());
    // The reply is captured by value because the closure runs after this coroutine's locals are
    // gone.
    co_return [this, reply] { publish(reply); };
}

// Old marks are removed before the new rows arrive, so no order starts out selected through an
// earlier choice. The signals come last, when summary, total, rows and marks agree;
// selectionChanged is emitted even if nothing had been selected.
void SubscriptionOrdersSectionModel::publish(const QJsonObject &reply)
{
    m_summary = objectOrEmpty(reply, u"summary");
    setTotal(intFromTrimmedDigits(reply, u"total"));
    m_orders->setMarked(OpsOrder::SelectedRole, {});
    m_orders->setRows(readRecords<OpsOrder>(objectListOrEmpty(reply, u"items")));
    Q_EMIT replyChanged();
    Q_EMIT selectionChanged();
}
