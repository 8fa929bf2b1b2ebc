// Redemption codes: list with a state filter, batch generation, deletion of unused codes.

#include "AdminOpsRoutes.h"
#include "Backend.h"

#include <QJsonArray>

namespace devbackend {

namespace {

// Creates, lists and deletes the redemption codes held in the store. Generation checks the whole
// request first, then draws the codes at random, retries on a clash and puts each new one at the
// front of the list, so a listing shows new codes first. Listing filters by state and stops adding
// rows at page_size, and deletion refuses codes already used. The used flag is only read by these
// handlers.
QString newRedemptionCode(const Store &s)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    while (true) {
        // The loop below reads twelve decoded bytes, so randomHex(12) must yield at least 24 hex
        // digits.
        const QByteArray raw = QByteArray::fromHex(randomHex(12));
        QString code = QStringLiteral("VANTREL");
        for (int i = 0; i < 12; ++i) {
            if (i % 4 == 0)
                code += QLatin1Char('-');
            // The alphabet has 32 characters, which divides 256 evenly, so uniform bytes favour
            // none of them; I, O, 0 and 1 are left out. Byte 37 gives 37 % 32 = 5, the letter F.
            // The cast keeps bytes above 127 from becoming a negative index.
            code += alphabet.at(static_cast<unsigned char>(raw.at(i)) % alphabet.size());
        }
        bool clash = false;
        for (const RedemptionCode &r : s.redemptionCodes)
            clash = clash || r.code == code;
        if (!clash)
            return code;
    }
}

HttpResponse redemptionList(Ctx &c)
{
    const QString status = queryChoice(c, QStringLiteral("status"),
                                       {QString(), QStringLiteral("unused"), QStringLiteral("used")});
    const qint64 size = queryInt(c, QStringLiteral("page_size"), 50, 1, 200);
    QJsonArray items;
    qint64 total = 0;
    for (const RedemptionCode &r : c.store.redemptionCodes) {
        if (!status.isEmpty() && r.used != (status == QLatin1String("used")))
            continue;
        ++total;
        // Continues instead of breaking so that total covers all matches: 80 matches with size 50
        // give 50 items and a total of 80.
        if (items.size() >= size)
            continue;
        // usedBy 0 skips the lookup, and an account that is not found also gives an empty used_by.
        const Account *by = r.usedBy ? c.store.account(r.usedBy) : nullptr;
        items.append(QJsonObject{{QStringLiteral("id"), r.id},
                                 {QStringLiteral("code"), r.code},
                                 {QStringLiteral("plan"), r.plan},
                                 {QStringLiteral("days"), r.days},
                                 {QStringLiteral("status"), r.used ? QStringLiteral("used") : QStringLiteral("unused")},
                                 {QStringLiteral("remark"), r.remark},
                                 {QStringLiteral("created_at"), formatDate(r.createdAt)},
                                 {QStringLiteral("used_at"), formatDate(r.usedAt)},
                                 {QStringLiteral("used_by"), by ? by->username : QString()}});
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("total"), total}});
}

HttpResponse redemptionGenerate(Ctx &c)
{
    const QString plan = jsonString(c.json, QStringLiteral("plan"), QStringLiteral("plan"));
    const qint64 count = jsonInt(c.json, QStringLiteral("count"), QStringLiteral("count"), 1, 100);
    const auto remark = jsonOptString(c.json, QStringLiteral("remark"), QStringLiteral("remark"));
    int days = 0;
    // custom_days is read for the custom plan alone; the fixed plans ignore it.
    if (plan == QLatin1String("monthly"))
        days = 30;
    else if (plan == QLatin1String("quarterly"))
        days = 90;
    else if (plan == QLatin1String("yearly"))
        days = 365;
    else if (plan == QLatin1String("custom"))
        days = int(jsonInt(c.json, QStringLiteral("custom_days"), QStringLiteral("custom_days"), 1, 3650));
    else
        throw RequestError{400, QStringLiteral("套餐无效")};
    // Last check before the loop: nothing is stored until the request has passed, so a refusal
    // leaves no partial batch.
    if (remark && remark->size() > 100)
        throw RequestError{400, QStringLiteral("备注不能超过 100 字")};
    QJsonArray codes;
    for (qint64 n = 0; n < count; ++n) {
        RedemptionCode r;
        r.id = c.store.nextRedemptionId++;
        // The codes drawn earlier in this batch are already in the store, so the clash test covers
        // them too.
        r.code = newRedemptionCode(c.store);
        r.plan = plan;
        r.days = days;
        r.remark = remark.value_or(QString());
        r.createdAt = QDateTime::currentDateTimeUtc();
        c.store.redemptionCodes.prepend(r);
        codes.append(r.code);
    }
    return HttpResponse::ok(QStringLiteral("已生成 %1 个兑换码").arg(count), {{QStringLiteral("codes"), codes}});
}

HttpResponse redemptionDelete(Ctx &c)
{
    for (const RedemptionCode &r : c.store.redemptionCodes) {
        if (r.id != c.id())
            continue;
        if (r.used)
            throw RequestError{400, QStringLiteral("已使用的兑换码不能删除")};
        // The id is copied because r refers into the list that removeIf changes. The loop must not
        // go on after the removal, so the function returns at once.
        const qint64 id = r.id;
        c.store.redemptionCodes.removeIf([id](const RedemptionCode &x) { return x.id == id; });
        return HttpResponse::ok(QStringLiteral("已删除兑换码"));
    }
    throw RequestError{404, QStringLiteral("兑换码不存在")};
}

} // namespace

// Access::Superadmin is the only role check for these handlers.
void registerAdminOpsRedemptionRoutes(Backend &b)
{
    const auto J = ErrorStyle::Json;
    const auto T = ErrorStyle::Text;
    const auto A = Access::Superadmin;
    b.route("GET", QStringLiteral("/api/desktop/redemption/list"), A, BodyKind::None, J, redemptionList);
    b.route("POST", QStringLiteral("/api/desktop/redemption/generate"), A, BodyKind::Json, J, redemptionGenerate);
    b.route("DELETE", QStringLiteral("/api/desktop/redemption/{id}"), A, BodyKind::None, T, redemptionDelete);
}

} // namespace devbackend
