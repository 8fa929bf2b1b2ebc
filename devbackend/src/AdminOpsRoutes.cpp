// The operations center under /api/desktop/: sub-accounts and verification logs for every main account;
// orders, tenants, redemption codes, the system monitor and the device blacklist for the super-administrator.

#include "Backend.h"
#include "Routes.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <sys/statvfs.h>

namespace devbackend {

namespace {

constexpr int kMaxSubAccounts = 3;

double round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

QString yuan(qint64 fen)
{
    return QString::asprintf("%.2f", double(fen) / 100.0);
}

QString queryChoice(const Ctx &c, const QString &key, const QStringList &allowed)
{
    const QString v = c.query.value(key);
    if (!allowed.contains(v))
        throw RequestError{400, QStringLiteral("%1 的取值无效").arg(key)};
    return v;
}

QDateTime localStart(const QDate &date)
{
    return QDateTime(date, QTime(0, 0)).toUTC();
}

bool validEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return email.size() <= 100 && pattern.match(email).hasMatch();
}

// Sub-accounts

void requireMainAccount(const Ctx &c)
{
    if (c.user->role == Role::SubAccount)
        throw RequestError{403, QStringLiteral("子账号不能管理子账号")};
}

QJsonObject subAccountJson(const Account &a)
{
    return QJsonObject{{QStringLiteral("id"), a.id},
                       {QStringLiteral("username"), a.username},
                       {QStringLiteral("email"), a.email},
                       {QStringLiteral("is_active"), a.active},
                       {QStringLiteral("permissions"), QJsonArray::fromStringList(a.permissions)},
                       {QStringLiteral("created_at"), formatDate(a.createdAt)}};
}

Account &ownSubAccount(Ctx &c)
{
    Account *a = c.store.account(c.id());
    if (!a || a->role != Role::SubAccount || a->parentId != c.user->id)
        throw RequestError{404, QStringLiteral("子账号不存在")};
    return *a;
}

HttpResponse listSubAccounts(Ctx &c)
{
    requireMainAccount(c);
    QJsonArray list;
    for (const Account &a : c.store.accounts) {
        if (a.role == Role::SubAccount && a.parentId == c.user->id)
            list.append(subAccountJson(a));
    }
    return HttpResponse::json(200, list);
}

HttpResponse sendCode(Ctx &c)
{
    const QString email = jsonString(c.json, QStringLiteral("email"), QStringLiteral("email")).trimmed();
    const QString purpose = jsonString(c.json, QStringLiteral("purpose"), QStringLiteral("purpose"));
    if (!validEmail(email))
        throw RequestError{400, QStringLiteral("邮箱格式不正确")};
    if (purpose != QLatin1String("subaccount"))
        throw RequestError{400, QStringLiteral("不支持的验证码用途")};
    c.store.mailCodes.insert(email.toLower(),
                             MailCode{c.backend.options().mailCode, QDateTime::currentDateTimeUtc().addSecs(600)});
    return HttpResponse::ok(QStringLiteral("验证码已发送"));
}

HttpResponse createSubAccount(Ctx &c)
{
    requireMainAccount(c);
    const QJsonObject &o = c.json;
    const QString username = jsonString(o, QStringLiteral("username"), QStringLiteral("username"));
    const QString email = jsonString(o, QStringLiteral("email"), QStringLiteral("email")).trimmed();
    const QString password = jsonString(o, QStringLiteral("password"), QStringLiteral("password"));
    const QString code = jsonString(o, QStringLiteral("code"), QStringLiteral("code")).trimmed();
    const QStringList permissions = jsonStringList(o, QStringLiteral("permissions"), QStringLiteral("permissions"));

    static const QRegularExpression namePattern(QStringLiteral("^\\S{3,32}$"));
    if (!namePattern.match(username).hasMatch())
        throw RequestError{400, QStringLiteral("用户名须为 3 到 32 个字符，且不含空白")};
    if (!validEmail(email))
        throw RequestError{400, QStringLiteral("邮箱格式不正确")};
    if (password.size() < 8 || password.size() > 128)
        throw RequestError{400, QStringLiteral("密码须为 8 到 128 位")};
    const MailCode sent = c.store.mailCodes.value(email.toLower());
    if (sent.code.isEmpty() || sent.expiresAt < QDateTime::currentDateTimeUtc()
        || !constantTimeEquals(sent.code.toUtf8(), code.toUtf8()))
        throw RequestError{400, QStringLiteral("验证码错误或已过期")};
    bool hasInstance = false;
    QStringList granted;
    for (const QString &p : permissions) {
        if (p.startsWith(QLatin1String("software_"))) {
            const auto id = parseDecimal(p.mid(9));
            if (!id || !c.store.instance(*id))
                throw RequestError{400, QStringLiteral("授权的实例不存在：") + p};
            hasInstance = true;
        } else if (!knownPermissions().contains(p)) {
            throw RequestError{400, QStringLiteral("未知权限：") + p};
        }
        if (!granted.contains(p))
            granted.append(p);
    }
    if (!hasInstance)
        throw RequestError{400, QStringLiteral("至少授权一个实例")};
    int existing = 0;
    for (const Account &a : c.store.accounts) {
        if (a.role == Role::SubAccount && a.parentId == c.user->id)
            ++existing;
    }
    if (existing >= kMaxSubAccounts)
        throw RequestError{400, QStringLiteral("每个主账号最多可创建 %1 个子代理").arg(kMaxSubAccounts)};
    if (c.store.accountByName(username))
        throw RequestError{409, QStringLiteral("用户名已存在")};

    Account a;
    a.id = c.store.nextAccountId++;
    a.username = username;
    a.passwordHash = hashPassword(password);
    a.role = Role::SubAccount;
    a.parentId = c.user->id;
    a.permissions = granted;
    a.email = email;
    a.createdAt = QDateTime::currentDateTimeUtc();
    c.store.accounts.append(a);
    c.store.mailCodes.remove(email.toLower());
    return HttpResponse::ok(QStringLiteral("子账号创建成功"), {{QStringLiteral("data"), subAccountJson(a)}});
}

HttpResponse updateSubAccount(Ctx &c)
{
    requireMainAccount(c);
    Account &a = ownSubAccount(c);
    const auto active = jsonOptBool(c.json, QStringLiteral("is_active"), QStringLiteral("is_active"));
    if (!active)
        throw RequestError{400, QStringLiteral("没有可更新的字段")};
    a.active = *active;
    if (!a.active)
        c.store.endSessionsOf(a.id);
    return HttpResponse::ok(QStringLiteral("状态已更新"), {{QStringLiteral("data"), subAccountJson(a)}});
}

HttpResponse deleteSubAccount(Ctx &c)
{
    requireMainAccount(c);
    const qint64 id = ownSubAccount(c).id;
    c.store.endSessionsOf(id);
    c.store.accounts.removeIf([id](const Account &a) { return a.id == id; });
    return HttpResponse::ok(QStringLiteral("子账号已删除"));
}

// Verification logs

HttpResponse verificationLogs(Ctx &c)
{
    const QString range = queryChoice(c, QStringLiteral("time_range"),
                                      {QString(), QStringLiteral("today"), QStringLiteral("1h"), QStringLiteral("24h")});
    const QString result = queryChoice(c, QStringLiteral("result"),
                                       {QString(), QStringLiteral("success"), QStringLiteral("failed")});
    const qint64 page = queryInt(c, QStringLiteral("page"), 1, 1, 100000);
    const qint64 size = queryInt(c, QStringLiteral("page_size"), 30, 1, 100);
    const QString keyword = c.query.value(QStringLiteral("keyword")).trimmed();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime since = range == QLatin1String("1h")    ? now.addSecs(-3600)
                            : range == QLatin1String("24h") ? now.addSecs(-86400)
                                                            : localStart(QDate::currentDate());

    qint64 total = 0;
    qint64 ok = 0;
    qint64 matched = 0;
    QJsonArray items;
    for (const VerifyLog &l : c.store.verifyLogs) {
        if (l.at < since)
            continue;
        if (!keyword.isEmpty()) {
            const bool hit = l.cardKey.contains(keyword, Qt::CaseInsensitive)
                             || l.hwid.contains(keyword, Qt::CaseInsensitive) || l.ip.contains(keyword)
                             || l.reasonDisplay.contains(keyword, Qt::CaseInsensitive)
                             || l.reasonCode.contains(keyword, Qt::CaseInsensitive)
                             || l.softwareName.contains(keyword, Qt::CaseInsensitive);
            if (!hit)
                continue;
        }
        ++total;
        if (l.success)
            ++ok;
        if (!result.isEmpty() && l.success != (result == QLatin1String("success")))
            continue;
        ++matched;
        if (matched > (page - 1) * size && matched <= page * size) {
            items.append(QJsonObject{
                {QStringLiteral("id"), l.id},
                {QStringLiteral("timestamp"), formatDate(l.at)},
                {QStringLiteral("result"), l.success ? QStringLiteral("success") : QStringLiteral("failed")},
                {QStringLiteral("outcome_label"), l.success ? QStringLiteral("通过") : QStringLiteral("拒绝")},
                {QStringLiteral("reason_code"), l.reasonCode},
                {QStringLiteral("reason_display"), l.reasonDisplay},
                {QStringLiteral("software_name"), l.softwareName},
                {QStringLiteral("card_key_masked"), maskKey(l.cardKey)},
                {QStringLiteral("ip"), l.ip},
                {QStringLiteral("hwid"), l.hwid},
            });
        }
    }
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("stats"), QJsonObject{{QStringLiteral("total"), total},
                                                              {QStringLiteral("success"), ok},
                                                              {QStringLiteral("failed"), total - ok}}},
                         {QStringLiteral("items"), items},
                         {QStringLiteral("total"), matched},
                         {QStringLiteral("page"), page},
                         {QStringLiteral("page_size"), size}});
}

// Orders (service-wide)

QString planLabel(const QString &plan)
{
    if (plan == QLatin1String("monthly"))
        return QStringLiteral("月卡订阅");
    if (plan == QLatin1String("quarterly"))
        return QStringLiteral("季卡订阅");
    if (plan == QLatin1String("yearly"))
        return QStringLiteral("年卡订阅");
    return QStringLiteral("自定义天数");
}

QString providerLabel(const QString &p)
{
    if (p == QLatin1String("wechat"))
        return QStringLiteral("微信");
    if (p == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    if (p == QLatin1String("xunhupay"))
        return QStringLiteral("虎皮椒");
    if (p == QLatin1String("opcpay"))
        return QStringLiteral("一人付");
    if (p == QLatin1String("redeem"))
        return QStringLiteral("兑换码");
    return p;
}

QString statusLabel(const QString &s)
{
    if (s == QLatin1String("paid"))
        return QStringLiteral("已支付");
    if (s == QLatin1String("pending"))
        return QStringLiteral("待支付");
    if (s == QLatin1String("expired"))
        return QStringLiteral("已过期");
    return s;
}

QDateTime rangeStart(const QString &range)
{
    const QDate today = QDate::currentDate();
    if (range == QLatin1String("today"))
        return localStart(today);
    if (range == QLatin1String("7d"))
        return QDateTime::currentDateTimeUtc().addDays(-7);
    if (range == QLatin1String("month"))
        return localStart(QDate(today.year(), today.month(), 1));
    if (range == QLatin1String("year"))
        return localStart(QDate(today.year(), 1, 1));
    return {};
}

HttpResponse ordersList(Ctx &c)
{
    const QString status = queryChoice(c, QStringLiteral("status"),
                                       {QString(), QStringLiteral("paid"), QStringLiteral("pending"),
                                        QStringLiteral("expired")});
    const QString provider = queryChoice(c, QStringLiteral("provider"),
                                         {QString(), QStringLiteral("opcpay"), QStringLiteral("wechat"),
                                          QStringLiteral("alipay"), QStringLiteral("xunhupay"), QStringLiteral("redeem")});
    const QString range = queryChoice(c, QStringLiteral("date_range"),
                                      {QString(), QStringLiteral("today"), QStringLiteral("7d"),
                                       QStringLiteral("month"), QStringLiteral("year")});
    const qint64 page = queryInt(c, QStringLiteral("page"), 1, 1, 100000);
    const qint64 size = queryInt(c, QStringLiteral("page_size"), 40, 1, 100);
    const QString q = c.query.value(QStringLiteral("q")).trimmed();
    const QDateTime since = rangeStart(range);

    QHash<qint64, QString> owners;
    for (const Account &a : c.store.accounts)
        owners.insert(a.id, a.username);

    QMap<QString, qint64> counts{{QStringLiteral("all"), 0}, {QStringLiteral("paid"), 0},
                                 {QStringLiteral("pending"), 0}, {QStringLiteral("expired"), 0}};
    qint64 paidFen = 0;
    qint64 pendingFen = 0;
    qint64 matched = 0;
    QJsonArray items;
    for (const Order &o : c.store.orders) {
        if (!provider.isEmpty() && o.provider != provider)
            continue;
        if (since.isValid() && o.createdAt < since)
            continue;
        const QString owner = owners.value(o.ownerId);
        if (!q.isEmpty() && !o.outTradeNo.contains(q, Qt::CaseInsensitive) && !owner.contains(q, Qt::CaseInsensitive))
            continue;
        counts[QStringLiteral("all")] += 1;
        counts[o.status] += 1;
        if (!status.isEmpty() && o.status != status)
            continue;
        if (o.status == QLatin1String("paid"))
            paidFen += o.amountFen;
        else if (o.status == QLatin1String("pending"))
            pendingFen += o.amountFen;
        ++matched;
        if (matched <= (page - 1) * size || matched > page * size)
            continue;
        items.append(QJsonObject{
            {QStringLiteral("id"), o.id},
            {QStringLiteral("out_trade_no"), o.outTradeNo},
            {QStringLiteral("order_no_display"), o.outTradeNo},
            {QStringLiteral("status"), o.status},
            {QStringLiteral("status_label"), statusLabel(o.status)},
            {QStringLiteral("amount_fen"), o.amountFen},
            {QStringLiteral("amount_display"), QStringLiteral("¥") + yuan(o.amountFen)},
            {QStringLiteral("plan"), o.plan},
            {QStringLiteral("plan_label"), planLabel(o.plan)},
            {QStringLiteral("provider"), o.provider},
            {QStringLiteral("provider_label"), providerLabel(o.provider)},
            {QStringLiteral("owner_id"), o.ownerId},
            {QStringLiteral("owner_username"), owner},
            {QStringLiteral("created_at"), formatDate(o.createdAt)},
            {QStringLiteral("paid_at"), formatDate(o.paidAt)},
        });
    }

    QJsonObject benchmarks;
    for (const QString &key : {QStringLiteral("today"), QStringLiteral("month"), QStringLiteral("year")}) {
        const QDateTime from = rangeStart(key);
        qint64 n = 0;
        qint64 fen = 0;
        for (const Order &o : c.store.orders) {
            if (o.status == QLatin1String("paid") && o.createdAt >= from) {
                ++n;
                fen += o.amountFen;
            }
        }
        benchmarks.insert(key, QJsonObject{{QStringLiteral("count"), n}, {QStringLiteral("amount_yuan"), yuan(fen)}});
    }
    static const QMap<QString, QString> scopes{{QString(), QStringLiteral("全部时间实收")},
                                               {QStringLiteral("today"), QStringLiteral("今日实收")},
                                               {QStringLiteral("7d"), QStringLiteral("近7天实收")},
                                               {QStringLiteral("month"), QStringLiteral("本月实收")},
                                               {QStringLiteral("year"), QStringLiteral("今年实收")}};
    QJsonObject countsJson;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        countsJson.insert(it.key(), it.value());
    const QJsonObject summary{
        {QStringLiteral("scope_label"),
         provider.isEmpty() && q.isEmpty() ? scopes.value(range) : QStringLiteral("当前筛选实收")},
        {QStringLiteral("amounts_yuan"),
         QJsonObject{{QStringLiteral("paid"), yuan(paidFen)}, {QStringLiteral("pending"), yuan(pendingFen)}}},
        {QStringLiteral("counts"), countsJson},
        {QStringLiteral("benchmarks"), benchmarks},
    };
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("summary"), summary},
                                               {QStringLiteral("items"), items},
                                               {QStringLiteral("total"), matched},
                                               {QStringLiteral("page"), page},
                                               {QStringLiteral("page_size"), size}});
}

HttpResponse ordersCommand(Ctx &c)
{
    const QString action = jsonString(c.json, QStringLiteral("action"), QStringLiteral("action"));
    const QList<qint64> pkList = jsonIntList(c.json, QStringLiteral("pks"), QStringLiteral("pks"));
    const QSet<qint64> pks(pkList.begin(), pkList.end());
    static const QStringList actions{QStringLiteral("reconcile_recent"), QStringLiteral("reconcile"),
                                     QStringLiteral("mark_expired"), QStringLiteral("delete_unpaid")};
    if (!actions.contains(action))
        throw RequestError{400, QStringLiteral("未知操作：") + action};
    if (action != QLatin1String("reconcile_recent") && pks.isEmpty())
        throw RequestError{400, QStringLiteral("请先选择订单")};

    QList<Order> &orders = c.store.orders;
    int n = 0;
    QString msg;
    if (action == QLatin1String("reconcile_recent")) {
        const QDateTime since = QDateTime::currentDateTimeUtc().addDays(-1);
        for (const Order &o : orders)
            n += o.status == QLatin1String("pending") && o.createdAt >= since ? 1 : 0;
        msg = QStringLiteral("已对账最近 24 小时内 %1 笔待支付订单，0 笔到账").arg(n);
    } else if (action == QLatin1String("reconcile")) {
        for (const Order &o : orders)
            n += pks.contains(o.id) ? 1 : 0;
        msg = QStringLiteral("已对账 %1 笔，0 笔状态有变化").arg(n);
    } else if (action == QLatin1String("mark_expired")) {
        for (Order &o : orders) {
            if (pks.contains(o.id) && o.status == QLatin1String("pending")) {
                o.status = QStringLiteral("expired");
                ++n;
            }
        }
        msg = QStringLiteral("已关闭 %1 笔待支付订单").arg(n);
    } else {
        n = int(orders.removeIf([&](const Order &o) { return pks.contains(o.id) && o.status != QLatin1String("paid"); }));
        msg = QStringLiteral("已清理 %1 笔未付/过期订单（已支付订单不会删除）").arg(n);
    }
    return HttpResponse::ok(msg, {{QStringLiteral("data"), QJsonObject{{QStringLiteral("affected"), n}}}});
}

// Tenants

QJsonObject tenantJson(const Store &s, const Account &a)
{
    int software = a.demoSoftwareCount;
    if (software < 0)
        software = int(s.instances.size());
    const QJsonObject sub = subscriptionJson(a);
    return QJsonObject{{QStringLiteral("id"), a.id},
                       {QStringLiteral("username"), a.username},
                       {QStringLiteral("email"), a.email},
                       {QStringLiteral("role"), roleWord(a.role)},
                       {QStringLiteral("is_active"), a.active},
                       {QStringLiteral("sub_active"), sub.value(QStringLiteral("active"))},
                       {QStringLiteral("sub_days_left"), sub.value(QStringLiteral("days_left"))},
                       {QStringLiteral("sub_expires_at"), formatDate(a.subExpiresAt)},
                       {QStringLiteral("plan"), a.plan},
                       {QStringLiteral("software_count"), software},
                       {QStringLiteral("software_limit"), a.softwareLimit},
                       {QStringLiteral("daily_card_limit"), a.dailyCardLimit},
                       {QStringLiteral("created_at"), formatDate(a.createdAt)}};
}

Account &tenantById(Ctx &c)
{
    Account *a = c.store.account(c.id());
    if (!a || a->role == Role::SubAccount)
        throw RequestError{404, QStringLiteral("租户不存在")};
    return *a;
}

HttpResponse patchTenant(Ctx &c)
{
    Account &t = tenantById(c);
    const auto active = jsonOptBool(c.json, QStringLiteral("is_active"), QStringLiteral("is_active"));
    const auto software = jsonOptInt(c.json, QStringLiteral("software_limit"), QStringLiteral("software_limit"), 0, 10000);
    const auto cards = jsonOptInt(c.json, QStringLiteral("daily_card_limit"), QStringLiteral("daily_card_limit"), 0,
                                  10000000);
    if (!active && !software && !cards)
        throw RequestError{400, QStringLiteral("没有可更新的字段")};
    if (active && !*active && t.id == c.user->id)
        throw RequestError{400, QStringLiteral("不能封禁当前登录的账号")};
    if (active) {
        t.active = *active;
        if (!t.active)
            c.store.endSessionsOf(t.id);
    }
    if (software)
        t.softwareLimit = *software;
    if (cards)
        t.dailyCardLimit = *cards;
    return HttpResponse::ok(QStringLiteral("已保存"), {{QStringLiteral("data"), tenantJson(c.store, t)}});
}

HttpResponse adjustDays(Ctx &c)
{
    Account &t = tenantById(c);
    const qint64 days = jsonInt(c.json, QStringLiteral("days"), QStringLiteral("days"), -3650, 3650);
    if (days == 0)
        throw RequestError{400, QStringLiteral("调整天数不能为 0")};
    c.store.extendSubscription(t, int(days), QString());
    return HttpResponse::ok(QStringLiteral("订阅时长已调整"), {{QStringLiteral("data"), tenantJson(c.store, t)}});
}

HttpResponse resetPassword(Ctx &c)
{
    Account &t = tenantById(c);
    const QString password = jsonString(c.json, QStringLiteral("password"), QStringLiteral("password"));
    if (password.size() < 8 || password.size() > 128)
        throw RequestError{400, QStringLiteral("新密码须为 8 到 128 位")};
    t.passwordHash = hashPassword(password);
    // Every session of the tenant ends, its own sub-accounts' too.
    c.store.endSessionsOf(t.id);
    return HttpResponse::ok(QStringLiteral("密码已重置并强制下线"));
}

// Redemption codes

QString newRedemptionCode(const Store &s)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    while (true) {
        const QByteArray raw = QByteArray::fromHex(randomHex(12));
        QString code = QStringLiteral("VANTREL");
        for (int i = 0; i < 12; ++i) {
            if (i % 4 == 0)
                code += QLatin1Char('-');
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
        if (items.size() >= size)
            continue;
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
    if (remark && remark->size() > 100)
        throw RequestError{400, QStringLiteral("备注不能超过 100 字")};
    QJsonArray codes;
    for (qint64 n = 0; n < count; ++n) {
        RedemptionCode r;
        r.id = c.store.nextRedemptionId++;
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
        const qint64 id = r.id;
        c.store.redemptionCodes.removeIf([id](const RedemptionCode &x) { return x.id == id; });
        return HttpResponse::ok(QStringLiteral("已删除兑换码"));
    }
    throw RequestError{404, QStringLiteral("兑换码不存在")};
}

// System monitor

QString uptimeText(qint64 secs)
{
    const qint64 days = secs / 86400;
    const qint64 hours = secs % 86400 / 3600;
    const qint64 minutes = secs % 3600 / 60;
    if (days > 0)
        return QStringLiteral("%1天%2小时%3分钟").arg(days).arg(hours).arg(minutes);
    if (hours > 0)
        return QStringLiteral("%1小时%2分钟").arg(hours).arg(minutes);
    return QStringLiteral("%1分钟").arg(minutes);
}

HttpResponse monitor(Ctx &c)
{
    const Store &s = c.store;
    double cpu = 0;
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        cpu = qMin(100.0, load.readAll().split(' ').value(0).toDouble() * 100.0 / qMax(1, QThread::idealThreadCount()));
    qint64 totalKb = 0;
    qint64 availKb = 0;
    QFile mem(QStringLiteral("/proc/meminfo"));
    if (mem.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : mem.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.value(0) == "MemTotal:")
                totalKb = parts.value(1).toLongLong();
            else if (parts.value(0) == "MemAvailable:")
                availKb = parts.value(1).toLongLong();
        }
    }
    double diskTotal = 0;
    double diskUsed = 0;
    struct statvfs fs {};
    if (statvfs("/", &fs) == 0) {
        diskTotal = double(fs.f_blocks) * double(fs.f_frsize) / 1073741824.0;
        diskUsed = diskTotal - double(fs.f_bavail) * double(fs.f_frsize) / 1073741824.0;
    }
    const qint64 usedMb = (totalKb - availKb) / 1024;
    const qint64 totalMb = totalKb / 1024;
    return HttpResponse::json(
        200, QJsonObject{
                 {QStringLiteral("uptime_str"), uptimeText(s.startedAt.secsTo(QDateTime::currentDateTimeUtc()))},
                 {QStringLiteral("cpu_percent"), round1(cpu)},
                 {QStringLiteral("ram_percent"), totalMb > 0 ? round1(100.0 * double(usedMb) / double(totalMb)) : 0.0},
                 {QStringLiteral("ram_used_mb"), usedMb},
                 {QStringLiteral("ram_total_mb"), totalMb},
                 {QStringLiteral("disk_percent"), diskTotal > 0 ? round1(100.0 * diskUsed / diskTotal) : 0.0},
                 {QStringLiteral("disk_used_gb"), round1(diskUsed)},
                 {QStringLiteral("disk_total_gb"), round1(diskTotal)},
                 {QStringLiteral("db_stats"),
                  QJsonObject{{QStringLiteral("accounts"), qint64(s.accounts.size())},
                              {QStringLiteral("announcements"), qint64(s.announcements.size())},
                              {QStringLiteral("cards"), qint64(s.cards().size())},
                              {QStringLiteral("device_blacklist"), qint64(s.deviceBlacklist.size())},
                              {QStringLiteral("instances"), qint64(s.instances.size())},
                              {QStringLiteral("orders"), qint64(s.orders.size())},
                              {QStringLiteral("redemption_codes"), qint64(s.redemptionCodes.size())},
                              {QStringLiteral("security_incidents"), qint64(s.incidents.size())},
                              {QStringLiteral("sessions"), qint64(s.sessions.size())},
                              {QStringLiteral("verification_logs"), qint64(s.verifyLogs.size())}}},
             });
}

// Device blacklist

QJsonObject blacklistJson(const BlacklistEntry &e)
{
    return QJsonObject{{QStringLiteral("id"), e.id},
                       {QStringLiteral("device_fp"), e.deviceFp},
                       {QStringLiteral("reason"), e.reason},
                       {QStringLiteral("created_at"), formatDate(e.createdAt)},
                       {QStringLiteral("created_by"), e.createdBy}};
}

HttpResponse blacklistAdd(Ctx &c)
{
    const QString fp = jsonString(c.json, QStringLiteral("device_fp"), QStringLiteral("device_fp")).trimmed();
    const QString reason = jsonString(c.json, QStringLiteral("reason"), QStringLiteral("reason"));
    if (fp.isEmpty())
        throw RequestError{400, QStringLiteral("设备指纹不能为空")};
    if (fp.size() > 128)
        throw RequestError{400, QStringLiteral("设备指纹不能超过 128 位")};
    if (reason.size() > 200)
        throw RequestError{400, QStringLiteral("原因不能超过 200 字")};
    for (const BlacklistEntry &e : c.store.deviceBlacklist) {
        if (e.deviceFp.compare(fp, Qt::CaseInsensitive) == 0)
            throw RequestError{409, QStringLiteral("该设备指纹已在黑名单中")};
    }
    BlacklistEntry e;
    e.id = c.store.nextBlacklistId++;
    e.deviceFp = fp;
    e.reason = reason;
    e.createdAt = QDateTime::currentDateTimeUtc();
    e.createdBy = c.user->username;
    c.store.deviceBlacklist.prepend(e);
    return HttpResponse::ok(QStringLiteral("已加入全局设备黑名单"), {{QStringLiteral("data"), blacklistJson(e)}});
}

HttpResponse blacklistRemove(Ctx &c)
{
    const qint64 id = c.id();
    if (c.store.deviceBlacklist.removeIf([id](const BlacklistEntry &e) { return e.id == id; }) == 0)
        throw RequestError{404, QStringLiteral("黑名单记录不存在")};
    return HttpResponse::ok(QStringLiteral("已解除封禁"));
}

} // namespace

void registerAdminOpsRoutes(Backend &b)
{
    const auto J = ErrorStyle::Json;
    const auto T = ErrorStyle::Text;
    const auto S = Access::Session;
    const auto A = Access::Superadmin;
    b.route("GET", QStringLiteral("/api/desktop/sub-accounts"), S, BodyKind::None, J, listSubAccounts);
    b.route("POST", QStringLiteral("/api/desktop/sub-accounts"), S, BodyKind::Json, J, createSubAccount);
    b.route("PUT", QStringLiteral("/api/desktop/sub-accounts/{id}"), S, BodyKind::Json, J, updateSubAccount);
    b.route("DELETE", QStringLiteral("/api/desktop/sub-accounts/{id}"), S, BodyKind::None, T, deleteSubAccount);
    b.route("GET", QStringLiteral("/api/desktop/software"), S, BodyKind::None, J, [](Ctx &c) {
        QJsonArray list;
        for (const Instance &i : c.store.instances)
            list.append(QJsonObject{{QStringLiteral("id"), i.id},
                                    {QStringLiteral("name"), i.name},
                                    {QStringLiteral("instance_id"), i.instanceId}});
        return HttpResponse::json(200, list);
    });
    b.route("POST", QStringLiteral("/auth/custom/send-code"), S, BodyKind::Json, J, sendCode);
    b.route("GET", QStringLiteral("/api/desktop/verification-logs"), S, BodyKind::None, J, verificationLogs);

    b.route("GET", QStringLiteral("/api/desktop/orders/list"), A, BodyKind::None, J, ordersList);
    b.route("POST", QStringLiteral("/api/desktop/orders/command"), A, BodyKind::Json, J, ordersCommand);
    b.route("GET", QStringLiteral("/api/desktop/users"), A, BodyKind::None, J, [](Ctx &c) {
        QJsonArray list;
        for (const Account &a : c.store.accounts) {
            if (a.role == Role::Vendor)
                list.append(tenantJson(c.store, a));
        }
        return HttpResponse::json(200, list);
    });
    b.route("PATCH", QStringLiteral("/api/desktop/users/{id}"), A, BodyKind::Json, J, patchTenant);
    b.route("POST", QStringLiteral("/api/desktop/users/{id}/adjust-sub-days"), A, BodyKind::Json, J, adjustDays);
    b.route("POST", QStringLiteral("/api/desktop/users/{id}/reset-password"), A, BodyKind::Json, J, resetPassword);
    b.route("GET", QStringLiteral("/api/desktop/redemption/list"), A, BodyKind::None, J, redemptionList);
    b.route("POST", QStringLiteral("/api/desktop/redemption/generate"), A, BodyKind::Json, J, redemptionGenerate);
    b.route("DELETE", QStringLiteral("/api/desktop/redemption/{id}"), A, BodyKind::None, T, redemptionDelete);
    b.route("GET", QStringLiteral("/api/desktop/monitor"), A, BodyKind::None, J, monitor);
    b.route("GET", QStringLiteral("/api/desktop/device-blacklist"), A, BodyKind::None, J, [](Ctx &c) {
        QJsonArray list;
        for (const BlacklistEntry &e : c.store.deviceBlacklist)
            list.append(blacklistJson(e));
        return HttpResponse::json(200, list);
    });
    b.route("POST", QStringLiteral("/api/desktop/device-blacklist"), A, BodyKind::Json, J, blacklistAdd);
    b.route("DELETE", QStringLiteral("/api/desktop/device-blacklist/{id}"), A, BodyKind::None, T, blacklistRemove);
}

} // namespace devbackend
