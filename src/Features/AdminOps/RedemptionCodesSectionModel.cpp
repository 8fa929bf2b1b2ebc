/*
 * Lists redemption codes under an optional status filter, generates new batches, and copies or
 * deletes single codes. A load runs fetch(), whose closure passes the reply to publish() and so
 * into the rows of m_codes. Generating and deleting each take a write claim, wait for the server
 * in a coroutine, and on success bump the local tick so that the list is read again. The status
 * filter shapes the list request, while plan, count, days and remark matter just to the next
 * generation.
 */
#include "RedemptionCodesSectionModel.h"

#include "Lenient.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kListPath = QStringLiteral("/api/desktop/redemption/list");
const QString kGeneratePath = QStringLiteral("/api/desktop/redemption/generate");

/// The codes of a generation reply: a non-empty list of texts under "codes", else none.
QStringList generatedCodes(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue codes = document.object().value(QStringLiteral("codes"));
    if (!document.isObject() || !codes.isArray())
        return {};
    QStringList list;
    for (const QJsonValue &v : codes.toArray()) {
        // One entry that is not text voids the whole reply: ["A", 5] yields no codes rather than
        // just "A".
        if (!v.isString())
            return {};
        list.append(v.toString());
    }
    return list;
}
} // namespace

RedemptionCodesSectionModel::RedemptionCodesSectionModel(QObject *parent) : OpsSection(parent)
{
    // The key "delete" must match the one remove() claims, or DeletingRole would not follow that
    // write.
    m_codes = showRows<OpsRedemptionCode>({{OpsRedemptionCode::DeletingRole, QStringLiteral("delete")}});
}

void RedemptionCodesSectionModel::setStatusFilter(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    Q_EMIT statusFilterChanged();
    // The status is part of the list request, so the loaded rows may no longer fit; the generation
    // inputs below skip this step.
    keyMayHaveChanged();
}

void RedemptionCodesSectionModel::setPlan(const QString &value)
{
    if (m_plan == value)
        return;
    m_plan = value;
    Q_EMIT inputsChanged();
}

void RedemptionCodesSectionModel::setCountInput(const QString &text)
{
    if (m_count == text)
        return;
    m_count = text;
    Q_EMIT inputsChanged();
}

void RedemptionCodesSectionModel::setCustomDays(const QString &text)
{
    if (m_customDays == text)
        return;
    m_customDays = text;
    Q_EMIT inputsChanged();
}

void RedemptionCodesSectionModel::setRemark(const QString &text)
{
    if (m_remark == text)
        return;
    m_remark = text;
    Q_EMIT inputsChanged();
}

QJsonObject RedemptionCodesSectionModel::generateBody() const
{
    // Unreadable text counts as 1, and a number is forced into 1 to 100: 0 becomes 1, 250 becomes
    // 100.
    const qint64 count = std::clamp<qint64>(parseIntegerText(m_count).value_or(1), 1, 100);
    QJsonObject body{{QStringLiteral("plan"), m_plan}, {QStringLiteral("count"), count}};
    if (!m_remark.isEmpty())
        body.insert(QStringLiteral("remark"), m_remark);
    // The days are sent for the "custom" plan alone: 30 when the text gives no number, and at
    // least 1, so 0 becomes 1.
    if (m_plan == u"custom")
        body.insert(QStringLiteral("custom_days"), std::max<qint64>(1, parseIntegerText(m_customDays).value_or(30)));
    return body;
}

void RedemptionCodesSectionModel::generate()
{
    // A second tap while a batch is made would make a second batch.
    if (WriteClaim claim = claimWrite(QStringLiteral("generate")))
        sendGenerate(std::move(claim), generateBody());
}

// The claim is a by-value parameter, so it lives in the coroutine frame until the reply has been
// handled.
QCoro::Task<> RedemptionCodesSectionModel::sendGenerate([[maybe_unused]] WriteClaim claim, QJsonObject body)
{
    const WriteContext ctx = writeContext();
    const std::optional<QByteArray> reply = co_await ctx.send(Method::Post, kGeneratePath, std::move(body));
    if (reply) {
        const QStringList codes = generatedCodes(*reply);
        // A reply without usable codes copies nothing, yet the list is still reloaded below.
        if (!codes.isEmpty()) {
            copyWithToast(codes.join(u'\n'), QStringLiteral("已生成 %1 个兑换码并复制").arg(codes.size()));
        }
    }
    if (reply && ctx.alive())
        bumpLocalTick();
}

void RedemptionCodesSectionModel::copy(int row)
{
    copyWithToast(m_codes->at(row).code, QStringLiteral("已复制兑换码"));
}

void RedemptionCodesSectionModel::remove(int row)
{
    // The row is turned into an id before anything is sent, since a reload may move the rows
    // during the wait.
    const auto id = m_codes->idOf(row);
    if (!id)
        return;
    sendRemove(claimRowWrite(u"delete", *id), *id);
}

QCoro::Task<> RedemptionCodesSectionModel::sendRemove([[maybe_unused]] WriteClaim claim, qint64 id)
{
    const WriteContext ctx = writeContext();
    QString path = QStringLiteral("/api/desktop/redemption/") + QString::number(id);
    if (!co_await ctx.remove(std::move(path)))
        co_return;
    toastSuccess(QStringLiteral("已删除兑换码"));
    if (ctx.alive())
        bumpLocalTick();
}

QCoro::Task<LoadableViewModel::Publish> RedemptionCodesSectionModel::fetch()
{
    ScopedClient::Query query{{QStringLiteral("page_size"), QStringLiteral("50")}};
    if (!m_status.isEmpty())
        query.insert(QStringLiteral("status"), m_status);
    const QJsonObject reply = co_await readObject(loadRequests(), kListPath, std::move(query));
    co_return [this, reply] { publish(reply); };
}

void RedemptionCodesSectionModel::publish(const QJsonObject &reply)
{
    m_codes->setRows(readRecords<OpsRedemptionCode>(objectListOrEmpty(reply, u"items")));
}
