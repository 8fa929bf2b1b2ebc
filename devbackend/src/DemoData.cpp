/*
 * Fills a Store with linked sample records: accounts, software instances, cards, announcements,
 * security incidents, verification logs and billing. The steps share one seeded generator and one
 * "now", so a build repeats the same random choices while the dates move with the clock. Order
 * matters: cards point at instances, incidents and logs borrow from cards and instances, and
 * orders name account ids. Several links are plain numbers that rely on the store's id counters
 * starting at 1, so the store should be fresh. An added, removed or reordered draw changes the
 * random values that follow it.
 */
#include "DemoData.h"

#include "AdminOpsRoutes.h"
#include "Crypto.h"

#include <QRandomGenerator>

#include <iterator>

namespace devbackend {

namespace {

// A seeded generator for sample values. Each helper advances the same sequence, so the number of
// draws a caller makes is part of the result, even where a drawn value is thrown away.
class Dice
{
public:
    explicit Dice(quint32 seed) : m_rng(seed) {}
    // Gives 0 to n - 1. For zero or a negative n it returns 0 without drawing, which leaves the
    // sequence where it was.
    int below(int n) { return n <= 0 ? 0 : int(m_rng.bounded(quint32(n))); }
    // Draws once whatever the percentage; 0 never succeeds and 100 always does.
    bool chance(int percent) { return below(100) < percent; }
    QString hex(int chars, bool upper = false)
    {
        // The argument counts hex digits, not bytes: hex(32) makes 32 draws and stands for 16
        // bytes.
        static const char digits[] = "0123456789abcdef";
        QString s;
        for (int i = 0; i < chars; ++i)
            s += QLatin1Char(digits[below(16)]);
        return upper ? s.toUpper() : s;
    }
    QString key(const QString &prefix)
    {
        // Exactly 32 characters, matching below(32); I, O, 0 and 1 are left out because they are
        // easily misread. A key is the prefix plus 16 of these, so "VT" gives 18 characters.
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        QString s = prefix;
        for (int i = 0; i < 16; ++i)
            s += QLatin1Char(alphabet[below(32)]);
        return s;
    }
    QString ip()
    {
        // The first number runs from 20 to 219 and the last from 1 to 254, so no address ends in 0
        // or 255. C++17 evaluates the chained calls left to right, which fixes which draw lands in
        // which place.
        return QStringLiteral("%1.%2.%3.%4").arg(below(200) + 20).arg(below(256)).arg(below(256)).arg(below(254) + 1);
    }
    // The list must not be empty, because index 0 would then be out of range. The result refers
    // into the list, so with a temporary list it has to be copied within the same statement.
    template<typename T> const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }

private:
    QRandomGenerator m_rng;
};

// Adds four fixed accounts and then 72 generated vendors. The order is relied on elsewhere:
// seedBilling takes the second account to be the vendor.
void seedAccounts(Store &s, const Options &o, Dice &d, const QDateTime &now)
{
    Account admin;
    admin.id = s.nextAccountId++;
    admin.username = o.admin.username;
    // The hash has a random salt that does not come from the dice, so this field differs between
    // starts while the seeded values repeat.
    admin.passwordHash = hashPassword(o.admin.password);
    admin.role = Role::Superadmin;
    admin.email = QStringLiteral("admin@vantrel.example");
    admin.createdAt = now.addDays(-720);
    admin.plan = QStringLiteral("yearly");
    admin.subExpiresAt = now.addDays(200);
    s.accounts.append(admin);

    Account vendor;
    vendor.id = s.nextAccountId++;
    vendor.username = o.vendor.username;
    vendor.passwordHash = hashPassword(o.vendor.password);
    vendor.role = Role::Vendor;
    vendor.email = QStringLiteral("vendor@studio.example");
    vendor.createdAt = now.addDays(-300);
    vendor.plan = QStringLiteral("monthly");
    // Fits the order history in seedBilling: a 30-day plan paid 18 days ago has about 12 days
    // left.
    vendor.subExpiresAt = now.addDays(12).addSecs(-3600);
    s.accounts.append(vendor);

    Account sub;
    sub.id = s.nextAccountId++;
    sub.username = o.sub.username;
    sub.passwordHash = hashPassword(o.sub.password);
    sub.role = Role::SubAccount;
    // Both sub-accounts hang off the vendor's id, so the vendor must have its id before they are
    // built.
    sub.parentId = vendor.id;
    sub.permissions = QStringList{QStringLiteral("software_1")} + o.subPermissions;
    sub.email = QStringLiteral("sub@studio.example");
    sub.createdAt = now.addDays(-40);
    s.accounts.append(sub);

    Account helper;
    helper.id = s.nextAccountId++;
    helper.username = QStringLiteral("ops_zhang");
    helper.role = Role::SubAccount;
    helper.parentId = vendor.id;
    helper.permissions = {QStringLiteral("software_2"), QStringLiteral("card_view_all")};
    helper.email = QStringLiteral("zhang@studio.example");
    helper.active = false;
    helper.createdAt = now.addDays(-90);
    s.accounts.append(helper);

    const QStringList stems{QStringLiteral("studio"), QStringLiteral("lab"),   QStringLiteral("soft"),
                            QStringLiteral("tools"),  QStringLiteral("cloud"), QStringLiteral("game"),
                            QStringLiteral("media"),  QStringLiteral("data")};
    // Generated vendors take ids 10 to 81 whatever the fixed accounts used. seedBilling draws
    // order owners as 10 + below(72), so this start and the count of 72 must change together with
    // it.
    s.nextAccountId = 10;
    for (int n = 1; n <= 72; ++n) {
        Account t;
        t.id = s.nextAccountId++;
        // The stem cycles while the padded number keeps names unique: n = 1 gives "lab_001", n = 8
        // gives "studio_008".
        t.username = QStringLiteral("%1_%2").arg(stems.at(n % stems.size())).arg(n, 3, 10, QLatin1Char('0'));
        t.role = Role::Vendor;
        t.email = t.username + QStringLiteral("@tenant.example");
        // Between 10 and 609 days ago.
        t.createdAt = now.addDays(-d.below(600) - 10);
        t.plan = d.pick(
            QList<QString>{QStringLiteral("monthly"), QStringLiteral("quarterly"), QStringLiteral("yearly")});
        // From 60 days ago to 139 days ahead, so roughly 30% of these subscriptions have already
        // lapsed.
        t.subExpiresAt = now.addDays(d.below(200) - 60);
        t.onTrial = d.chance(10);
        t.active = !d.chance(8);
        t.softwareLimit = d.chance(20) ? 10 : 0;
        t.dailyCardLimit = d.chance(15) ? 500 : 0;
        t.demoSoftwareCount = d.below(7);
        s.accounts.append(t);
    }
}

// The position in the seed table decides the id. seedCards and seedAnnouncements refer to
// instances by number, counting from 1, so reordering the table moves their links.
void seedInstances(Store &s, Dice &d, const QDateTime &now)
{
    struct Seed {
        const char *name;
        const char *version;
        const char *strategy;
        bool maintenance;
        bool encrypt;
        qint64 access;
    };
    const Seed seeds[] = {
        {"Vantrel 桌面助手", "2.3.1", "general", false, false, 128450},
        {"云剪辑 Pro", "1.8.0", "file_distribution", false, true, 56230},
        {"批量改图工具", "3.0.2", "general", true, false, 9120},
        {"数据采集器（测试）", "0.9.5", "general", false, false, 312},
    };
    for (const Seed &seed : seeds) {
        Instance i;
        i.id = s.nextInstanceId++;
        // The names hold Chinese text and need UTF-8 decoding; version and strategy are plain
        // ASCII, where Latin-1 gives the same result.
        i.name = QString::fromUtf8(seed.name);
        i.instanceId = d.hex(16);
        i.version = QString::fromLatin1(seed.version);
        i.strategy = QString::fromLatin1(seed.strategy);
        i.maintenanceMode = seed.maintenance;
        i.maintenanceMessage = seed.maintenance ? QStringLiteral("服务器升级中，预计 2 小时后恢复") : QString();
        i.encryptEnabled = seed.encrypt;
        // Two draws for an encrypted seed and one for the others, so the rest of the seeded data stays as it was.
        if (seed.encrypt)
            (void)d.hex(32);
        const QString key = d.hex(32);
        i.secretKey = seed.encrypt ? key : QString();
        i.accessCount = seed.access;
        i.updateContent = QStringLiteral("v%1\n- 优化启动速度\n- 修复已知问题").arg(i.version);
        // Later ids are newer: id 1 was created 170 days ago and id 4 80 days ago.
        i.createdAt = now.addDays(-200 + int(i.id) * 30);
        s.instances.append(i);
    }
}

void seedCards(Store &s, const Options &o, Dice &d, const QDateTime &now)
{
    s.reserveCards(o.cards);
    const QStringList remarks{QString(),
                              QString(),
                              QString(),
                              QStringLiteral("淘宝店铺"),
                              QStringLiteral("代理 A"),
                              QStringLiteral("测试用"),
                              QStringLiteral("老客户续费")};
    for (int n = 0; n < o.cards; ++n) {
        Card c;
        // Draws again until the key is new. The check sees earlier cards because each one is added
        // to the store before the next is made.
        do {
            c.key = d.key(QStringLiteral("VT"));
        } while (s.hasCardKey(c.key));
        // Every status appears in every share of the list: the first rows cycle through all four.
        const int roll = n < 8 ? (n % 4) * 25 : d.below(100);
        // For a roll drawn from 0 to 99 the bounds give 40% unused, 35% used, 15% expired and 10%
        // banned.
        c.status = roll < 40   ? QStringLiteral("unused")
                   : roll < 75 ? QStringLiteral("used")
                   : roll < 90 ? QStringLiteral("expired")
                               : QStringLiteral("banned");
        // Of ten values, 0 is permanent, 1 and 2 are hours, 3 to 6 days and 7 to 9 months: 10, 20,
        // 40 and 30%.
        const int unit = d.below(10);
        c.durationUnit = unit < 1   ? QStringLiteral("permanent")
                         : unit < 3 ? QStringLiteral("hour")
                         : unit < 7 ? QStringLiteral("day")
                                    : QStringLiteral("month");
        // A permanent card has the value 0 and makes no draw; the others get 2 to 25 hours, 1 to
        // 90 days or 1 to 12 months.
        c.durationValue = c.durationUnit == QLatin1String("permanent") ? 0
                          : c.durationUnit == QLatin1String("hour")    ? 2 + d.below(24)
                          : c.durationUnit == QLatin1String("day")     ? 1 + d.below(90)
                                                                       : 1 + d.below(12);
        // Assumes instance ids run from 1 without gaps, so the instances must be seeded first.
        c.softwareId = 1 + d.below(int(s.instances.size()));
        // A whole number of hours back, from 1 to 2880, which is 120 days.
        c.createdAt = now.addSecs(-qint64(d.below(120 * 24)) * 3600 - 3600);
        c.remarks = d.pick(remarks);
        c.unbindLimit = d.chance(30) ? 3 : 0;
        // An unused card keeps its machine code, address and last-seen time empty. The dashboard's
        // user count and the fallbacks in seedVerifyLogs depend on that.
        if (c.status != QLatin1String("unused")) {
            c.hwid = d.hex(32, true);
            c.firstIp = d.ip();
            c.unbindCount = d.below(3);
            const QDateTime firstUse = c.createdAt.addSecs(3600 * (1 + d.below(48)));
            // A month counts as 30 days. A permanent card also takes the last branch and gets 0,
            // which goes unused because its expiry stays null.
            const qint64 secs = c.durationUnit == QLatin1String("hour")  ? c.durationValue * 3600
                                : c.durationUnit == QLatin1String("day") ? c.durationValue * 86400
                                                                         : c.durationValue * 30 * 86400;
            if (c.status == QLatin1String("expired")) {
                // Expired 1 to 720 hours ago and last seen ten minutes before that. Even the most
                // recent was therefore last seen 70 minutes ago, outside the dashboard's 15-minute
                // online window.
                c.expireAt = now.addSecs(-3600 * (1 + d.below(24 * 30)));
                c.lastSeenAt = c.expireAt.addSecs(-600);
            } else {
                // Half the term plus one hour is left: a 10-day card runs out in 5 days and 1
                // hour.
                c.expireAt = c.durationUnit == QLatin1String("permanent") ? QDateTime() : now.addSecs(secs / 2 + 3600);
                // A few cards are online right now.
                c.lastSeenAt = d.chance(12) ? now.addSecs(-d.below(600)) : now.addSecs(-d.below(7 * 86400) - 900);
                if (c.lastSeenAt < firstUse)
                    c.lastSeenAt = firstUse;
            }
            if (c.status == QLatin1String("banned"))
                c.bannedAt = now.addSecs(-d.below(20 * 86400));
        }
        s.addCard(std::move(c));
    }
}

// Takes no dice, so announcements can be added or changed here without shifting the random data of
// later steps.
void seedAnnouncements(Store &s, const QDateTime &now)
{
    struct Seed {
        const char *title;
        const char *content;
        bool active;
        qint64 software;
    };
    const Seed seeds[] = {
        {"春节期间客服安排", "<p>2月9日至2月17日客服响应可能延迟，紧急问题请发邮件。</p>", true, 0},
        {"桌面助手 2.3 发布", "<p>新增批量导出、<b>深色模式</b>，请尽快升级。</p>", true, 1},
        {"云剪辑 Pro 服务器迁移", "<p>本周六凌晨 2 点至 4 点迁移服务器，期间验证可能失败。</p>", false, 2},
        {"防破解策略更新", "<p>已启用新的机器码校验算法，老版本客户端将提示升级。</p>", true, 0},
    };
    int n = 0;
    for (const Seed &seed : seeds) {
        Announcement a;
        a.id = s.nextAnnouncementId++;
        a.title = QString::fromUtf8(seed.title);
        a.content = QString::fromUtf8(seed.content);
        a.active = seed.active;
        // Zero in the table means no particular instance, and softwareId then keeps its default.
        if (seed.software)
            a.softwareId = seed.software;
        // Counts back 3, 6, 9 and 12 days, so appending leaves the list newest first.
        a.createdAt = now.addDays(-3 * ++n);
        a.updatedAt = a.createdAt;
        s.announcements.append(a);
    }
}

// Makes 80 random incidents, overwrites the six newest with chosen rows, and only then hands out
// ids. It needs at least one instance, because a name is picked from that list unchecked.
void seedSecurity(Store &s, Dice &d, const QDateTime &now)
{
    struct Reason {
        const char *code;
        const char *label;
    };
    const QList<Reason> reasons{{"debugger_detected", "检测到调试器"}, {"memory_injection", "内存注入"},
                                {"abnormal_rate", "验证频率异常"},     {"hwid_spoof", "机器码伪造"},
                                {"signature_tamper", "签名被篡改"},    {"replay_attack", "重放请求"}};
    // "medium" is listed twice, so it is picked in two of five cases.
    const QStringList severities{QStringLiteral("critical"), QStringLiteral("high"), QStringLiteral("medium"),
                                 QStringLiteral("low"), QStringLiteral("medium")};
    const QStringList actions{QStringLiteral("封禁 IP"), QStringLiteral("封禁机器码"), QStringLiteral("拦截请求"),
                              QStringLiteral("仅记录")};
    QList<Incident> list;
    for (int n = 0; n < 80; ++n) {
        Incident i;
        const Reason &r = reasons.at(d.below(int(reasons.size())));
        // Incidents are two hours apart with less than one hour of jitter, so they come out newest
        // first without sorting: n = 1 lies 2 to 3 hours back, n = 2 lies 4 to 5.
        i.at = now.addSecs(-qint64(n) * 2 * 3600 - d.below(3600));
        i.reasonCode = QString::fromLatin1(r.code);
        i.reasonLabel = QString::fromUtf8(r.label);
        i.severity = d.pick(severities);
        i.actionLabel = d.pick(actions);
        i.ip = d.ip();
        i.hwid = d.chance(80) ? d.hex(32, true) : QString();
        const auto &cards = s.cards();
        // With no cards the key stays empty. Otherwise it shows the card's first four characters,
        // a mask and four random digits that are not the real ending.
        if (!cards.empty())
            i.cardKey = QString(cards[size_t(d.below(int(cards.size())))].key).left(4) + QStringLiteral("****")
                        + d.hex(4, true);
        i.softwareName = s.instances.at(d.below(int(s.instances.size()))).name;
        i.detail = QStringLiteral("客户端上报：%1").arg(i.reasonLabel);
        list.append(i);
    }
    // The newest few show every kind of row: each severity word (and none), each action tint, and rows
    // without a machine or an instance. Severities are the service's codes; reasons and actions its labels.
    struct Shown {
        const char *code;
        const char *label;
        const char *severity;
        const char *action;
        const char *ip;
        bool hwid;
        bool software;
    };
    const Shown shown[] = {
        {"memory_injection", "内存注入", "critical", "封禁机器码", "203.0.113.24", true, true},
        {"debugger_detected", "检测到调试器", "high", "自动封禁", "198.51.100.7", true, true},
        {"abnormal_rate", "验证频率异常", "medium", "拦截请求", "192.0.2.80", false, true},
        {"replay_attack", "重放请求", "low", "已拦截", "", true, true},
        {"signature_tamper", "签名被篡改", "low", "仅记录", "198.51.100.99", false, false},
        {"hwid_spoof", "机器码伪造", "", "", "", false, true},
    };
    // Rows are overwritten in place, keeping their time and card key; the table must not grow
    // beyond the 80 generated incidents.
    for (int n = 0; n < int(std::size(shown)); ++n) {
        Incident &i = list[n];
        const Shown &x = shown[n];
        i.reasonCode = QString::fromLatin1(x.code);
        i.reasonLabel = QString::fromUtf8(x.label);
        i.severity = QString::fromLatin1(x.severity);
        i.actionLabel = QString::fromUtf8(x.action);
        i.ip = QString::fromLatin1(x.ip);
        if (!x.hwid)
            i.hwid.clear();
        else if (i.hwid.isEmpty())
            i.hwid = d.hex(32, true);
        if (!x.software)
            i.softwareName.clear();
        // Built again because the label it quotes was replaced above.
        i.detail = QStringLiteral("客户端上报：%1").arg(i.reasonLabel);
    }
    // Oldest gets the smallest id; the list stays newest first.
    for (qsizetype n = list.size() - 1; n >= 0; --n)
        list[n].id = s.nextIncidentId++;
    s.incidents = list;
    for (int n = 0; n < 12; ++n)
        s.bannedIps.insert(d.ip(), now.addDays(-d.below(30)));
    for (int n = 0; n < 7; ++n)
        s.bannedHwids.insert(d.hex(32, true), now.addDays(-d.below(30)));
}

void seedVerifyLogs(Store &s, Dice &d, const QDateTime &now)
{
    struct Reason {
        const char *code;
        const char *display;
    };
    const QList<Reason> failures{{"card_not_found", "卡密不存在"}, {"hwid_mismatch", "机器码不匹配"},
                                 {"card_expired", "卡密已过期"},   {"card_banned", "卡密已封禁"},
                                 {"ip_banned", "IP 已被封禁"},     {"signature_invalid", "签名校验失败"},
                                 {"maintenance", "实例维护中"}};
    const auto &cards = s.cards();
    // The newest logs fall between local midnight and now, so "today" holds several pages at any hour.
    constexpr int todays = 90;
    // At least 1, so the span stays positive even when the seeding runs exactly at midnight.
    const qint64 sinceMidnight = qMax<qint64>(1, localStart(QDate::currentDate()).secsTo(now));
    // Capped at 90 * 430 = 38700 seconds, or 10 h 45 min. Later in the day the newest logs are 430
    // seconds apart; at 01:00 the span is 3600 and they are 40 apart.
    const qint64 todaySpan = qMin<qint64>(sinceMidnight, qint64(todays) * 430);
    for (int n = 0; n < 600; ++n) {
        VerifyLog l;
        // Rows are made newest first, so ids run from 600 down to 1.
        l.id = 600 - n;
        // Multiplying before dividing keeps the precision: at 01:00 the last of the 90 is 89 *
        // 3600 / 90 = 3560 seconds old, still after midnight. Older rows start at 38700 seconds,
        // and their jitter stays below the 430-second step, so the order holds.
        l.at = n < todays ? now.addSecs(-(qint64(n) * todaySpan) / todays)
                          : now.addSecs(-qint64(n) * 430 - d.below(400));
        l.success = d.chance(75);
        if (l.success) {
            l.reasonCode = QStringLiteral("ok");
            l.reasonDisplay = d.chance(20) ? QStringLiteral("首次激活成功") : QStringLiteral("校验通过");
        } else {
            const Reason &r = failures.at(d.below(int(failures.size())));
            l.reasonCode = QString::fromLatin1(r.code);
            l.reasonDisplay = QString::fromUtf8(r.display);
        }
        // Without cards these fields stay empty. A card that was never used has no machine or
        // address of its own, so random ones stand in.
        if (!cards.empty()) {
            const Card &c = cards[size_t(d.below(int(cards.size())))];
            l.cardKey = c.key;
            l.hwid = c.hwid.isEmpty() ? d.hex(32, true) : c.hwid;
            l.ip = c.firstIp.isEmpty() ? d.ip() : c.firstIp;
            l.softwareName = s.instanceName(c.softwareId);
        }
        s.verifyLogs.append(l);
    }
}

void seedBilling(Store &s, Dice &d, const QDateTime &now)
{
    // Prices are in fen. Twelve months at 2990 come to 35880, against 26800 for the year, which is
    // the 25% in the badge. The add helper below picks plans by position, so the order here
    // matters.
    s.plans = {{QStringLiteral("monthly"), QStringLiteral("月卡订阅"), 2990, 30, QString()},
               {QStringLiteral("quarterly"), QStringLiteral("季卡订阅"), 7990, 90, QStringLiteral("热门")},
               {QStringLiteral("yearly"), QStringLiteral("年卡订阅"), 26800, 365, QStringLiteral("省 25%")}};
    const QStringList providers{QStringLiteral("alipay"), QStringLiteral("wechat"), QStringLiteral("xunhupay"),
                                QStringLiteral("alipay"), QStringLiteral("opcpay")};
    QList<Order> list;
    // Builds one order and appends it to the local list without an id, since the final order is
    // known only after sorting. A redeemed order costs 0, and only a paid one gets a payment time,
    // 40 to 339 seconds after creation.
    auto add = [&](qint64 owner, const QDateTime &at, const QString &status, int planIndex, const QString &provider) {
        const Plan &p = s.plans.at(planIndex);
        Order o;
        o.outTradeNo = QStringLiteral("VT") + at.toString(QStringLiteral("yyyyMMddHHmmss")) + d.hex(8, true);
        o.ownerId = owner;
        o.plan = p.key;
        o.amountFen = provider == QLatin1String("redeem") ? 0 : p.priceFen;
        o.provider = provider;
        o.status = status;
        o.createdAt = at;
        if (status == QLatin1String("paid"))
            o.paidAt = at.addSecs(40 + d.below(300));
        list.append(o);
    };
    // The second account made by seedAccounts, provided the store's account ids started at 1.
    const qint64 vendorId = 2;
    add(vendorId, now.addSecs(-1800), QStringLiteral("pending"), 0, QStringLiteral("alipay"));
    add(vendorId, now.addDays(-18), QStringLiteral("paid"), 0, QStringLiteral("wechat"));
    add(vendorId, now.addDays(-49), QStringLiteral("paid"), 0, QStringLiteral("alipay"));
    add(vendorId, now.addDays(-52), QStringLiteral("expired"), 1, QStringLiteral("xunhupay"));
    add(vendorId, now.addDays(-80), QStringLiteral("paid"), 0, QStringLiteral("redeem"));
    add(vendorId, now.addDays(-140), QStringLiteral("paid"), 1, QStringLiteral("alipay"));
    for (int n = 0; n < 150; ++n) {
        const int roll = d.below(100);
        const QString status = roll < 70   ? QStringLiteral("paid")
                               : roll < 85 ? QStringLiteral("pending")
                                           : QStringLiteral("expired");
        // The first six fall within the last six hours, so there are always recent orders; the
        // rest spread over 400 days.
        const QDateTime at = n < 6 ? now.addSecs(-d.below(6 * 3600)) : now.addSecs(-qint64(d.below(400 * 24)) * 3600);
        add(10 + d.below(72), at, status, d.below(3), d.chance(8) ? QStringLiteral("redeem") : d.pick(providers));
    }
    // Fixed and random orders are mixed in time, so they are sorted newest first before the loop
    // below numbers them from the back, giving the oldest the smallest id.
    std::sort(list.begin(), list.end(), [](const Order &a, const Order &b) { return a.createdAt > b.createdAt; });
    for (qsizetype n = list.size() - 1; n >= 0; --n)
        list[n].id = s.nextOrderId++;
    s.orders = list;

    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (int n = 0; n < 12; ++n) {
        RedemptionCode r;
        r.id = s.nextRedemptionId++;
        r.code = QStringLiteral("VANTREL");
        // A dash goes before characters 0, 4 and 8, giving VANTREL-XXXX-XXXX-XXXX.
        for (int i = 0; i < 12; ++i) {
            if (i % 4 == 0)
                r.code += QLatin1Char('-');
            r.code += QLatin1Char(alphabet[d.below(32)]);
        }
        // Every third code (n = 2, 5, 8, 11) is quarterly, and the days follow from the plan.
        r.plan = n % 3 == 2 ? QStringLiteral("quarterly") : QStringLiteral("monthly");
        r.days = r.plan == QLatin1String("quarterly") ? 90 : 30;
        r.remark = n < 6 ? QStringLiteral("活动赠送") : QString();
        // From 40 days ago for n = 0 to 7 days ago for n = 11. The four used ones are the oldest,
        // so their use a day later still lies in the past.
        r.createdAt = now.addDays(-40 + n * 3);
        r.used = n < 4;
        if (r.used) {
            r.usedAt = r.createdAt.addDays(1);
            r.usedBy = 10 + n;
        }
        // Prepending newer codes keeps the list newest first while ids still grow with time.
        s.redemptionCodes.prepend(r);
    }
    // Codes with known texts for trying redemption by hand and in tests: each works once.
    const struct {
        const char *code;
        const char *plan;
        int days;
        bool used;
    } known[] = {{"VANTREL-DEMO-MNTH-0001", "monthly", 30, false},
                 {"VANTREL-DEMO-MNTH-0002", "monthly", 30, false},
                 {"VANTREL-DEMO-QRTR-0003", "quarterly", 90, false},
                 {"VANTREL-DEMO-USED-0000", "monthly", 30, true}};
    // Added last, so these codes end up at the front of the list in reverse table order.
    for (const auto &k : known) {
        RedemptionCode r;
        r.id = s.nextRedemptionId++;
        r.code = QString::fromLatin1(k.code);
        r.plan = QString::fromLatin1(k.plan);
        r.days = k.days;
        r.remark = QStringLiteral("演示");
        r.createdAt = now.addDays(-2);
        r.used = k.used;
        if (r.used) {
            r.usedAt = now.addDays(-1);
            r.usedBy = 10;
        }
        s.redemptionCodes.prepend(r);
    }

    const QStringList reasons{QStringLiteral("批量注册"), QStringLiteral("撞库攻击"), QStringLiteral("恶意刷卡"),
                              QStringLiteral("破解版分发"), QString()};
    // The count must not exceed the five reasons, which are read by index; the last is empty and
    // gives an entry without one.
    for (int n = 0; n < 5; ++n) {
        BlacklistEntry e;
        e.id = s.nextBlacklistId++;
        e.deviceFp = d.hex(64);
        e.reason = reasons.at(n);
        // Runs from 50 days ago to 10 days ago, so prepending again leaves the newest in front.
        e.createdAt = now.addDays(-10 * (5 - n));
        e.createdBy = QStringLiteral("admin");
        s.deviceBlacklist.prepend(e);
    }
}

} // namespace

void seedDemoData(Store &store, const Options &options)
{
    // The fixed seed makes the draws repeat at each start; another seed gives different sample
    // data throughout.
    Dice dice(20240501);
    // Taken once and passed to each step, so ages and expiries are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    seedAccounts(store, options, dice, now);
    seedInstances(store, dice, now);
    seedCards(store, options, dice, now);
    seedAnnouncements(store, now);
    seedSecurity(store, dice, now);
    seedVerifyLogs(store, dice, now);
    seedBilling(store, dice, now);
    store.unreadFeedback = 3;
    store.updateMode = options.update;
}

} // namespace devbackend
