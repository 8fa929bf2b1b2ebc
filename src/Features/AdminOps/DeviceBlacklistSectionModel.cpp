/*
 * Feeds the device blacklist screen: its rows, its add form and its removals. Rows arrive through
 * fetch() or publish(), and both end in setItems(). Each write runs as a coroutine holding a
 * claim, and on success bumps the local tick instead of editing the rows itself.
 */
#include "DeviceBlacklistSectionModel.h"

#include "Lenient.h"

namespace {
const QString kPath = QStringLiteral("/api/desktop/device-blacklist");
}

DeviceBlacklistSectionModel::DeviceBlacklistSectionModel(QObject *parent) : OpsSection(parent)
{
    // The "remove" name must match the one remove() claims under, so that RemovingRole follows
    // that write.
    m_items = showRows<OpsBlacklistEntry>({{OpsBlacklistEntry::RemovingRole, QStringLiteral("remove")}});
}

void DeviceBlacklistSectionModel::setFpInput(const QString &text)
{
    if (m_fp == text)
        return;
    m_fp = text;
    Q_EMIT inputsChanged();
}

void DeviceBlacklistSectionModel::setReasonInput(const QString &text)
{
    if (m_reason == text)
        return;
    m_reason = text;
    Q_EMIT inputsChanged();
}

void DeviceBlacklistSectionModel::add()
{
    // The gate first: the first tap's success empties the field, and a second tap must not ask for it.
    const QString key = QStringLiteral("add");
    if (!mayWrite(key))
        return;
    if (m_fp.isEmpty()) {
        showError(QStringLiteral("请输入设备指纹"));
        return;
    }
    // Claimed only once the fingerprint is known to be filled. The body copies both fields now, so
    // typing during the request does not alter what is sent.
    sendAdd(claimWrite(key), QJsonObject{{QStringLiteral("device_fp"), m_fp}, {QStringLiteral("reason"), m_reason}});
}

// The claim is never read: as a by-value parameter it lives until the coroutine is done, whichever
// co_return ends it.
QCoro::Task<> DeviceBlacklistSectionModel::sendAdd([[maybe_unused]] WriteClaim claim, QJsonObject body)
{
    const WriteContext ctx = writeContext();
    if (!co_await ctx.send(Method::Post, kPath, std::move(body)))
        co_return;
    // Shown before the alive check, so the success is reported even if the model has gone; the
    // fields below need it alive.
    toastSuccess(QStringLiteral("已加入全局设备黑名单"));
    if (!ctx.alive())
        co_return;
    m_fp.clear();
    m_reason.clear();
    Q_EMIT inputsChanged();
    bumpLocalTick();
}

void DeviceBlacklistSectionModel::remove(int row)
{
    const auto id = m_items->idOf(row);
    if (!id)
        return;
    sendRemove(claimRowWrite(u"remove", *id), *id);
}

QCoro::Task<> DeviceBlacklistSectionModel::sendRemove([[maybe_unused]] WriteClaim claim, qint64 id)
{
    const WriteContext ctx = writeContext();
    QString path = kPath + u'/' + QString::number(id);
    if (!co_await ctx.remove(std::move(path)))
        co_return;
    toastSuccess(QStringLiteral("已解除封禁"));
    if (ctx.alive())
        bumpLocalTick();
}

QCoro::Task<LoadableViewModel::Publish> DeviceBlacklistSectionModel::fetch()
{
    QList<OpsBlacklistEntry> rows = readRecords<OpsBlacklistEntry>(
        co_await loadRequests().getJSONDictionaryArray(kPath));
    // The model's rows stay untouched until this closure runs. It moves its rows out, so it can
    // deliver them only once.
    co_return [this, rows = std::move(rows)]() mutable { setItems(std::move(rows)); };
}

void DeviceBlacklistSectionModel::publish(const QJsonObject &reply)
{
    setItems(readRecords<OpsBlacklistEntry>(objectListOrEmpty(reply, u"items")));
}

void DeviceBlacklistSectionModel::setItems(QList<OpsBlacklistEntry> rows)
{
    // Rows go in before the signal, because headerTitle() reads their count.
    m_items->setRows(std::move(rows));
    Q_EMIT headerTitleChanged();
}
