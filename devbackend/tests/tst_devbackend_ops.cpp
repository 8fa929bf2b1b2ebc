// The operations center: sub-accounts, verification logs, orders, tenants, redemption codes, monitor and
// device blacklist.

#include "DevBackendFixture.h"

#include <QTest>

using namespace harness;

// Exercises the operations endpoints with two signed-in clients, an administrator and a vendor, on
// one shared backend. Many tests write through one client and read the effect through the other,
// such as days granted by the administrator showing up in the vendor's billing status. The order
// of the tests matters: tenantWrites changes the vendor's password and replaces its client, and
// deviceBlacklistBlocksSignIn later signs in with that new password. Running such a test alone, or
// moving it, changes what it finds.
class DevBackendOpsTest : public QObject
{
    Q_OBJECT

private:
    // Holds the one backend of this class; accounts, codes and orders changed by a test stay
    // changed.
    Fixture m_fx;
    // Used for tenants, orders, code generation, the monitor and the blacklist.
    Client *m_admin = nullptr;
    // Replaced in tenantWrites, since the password reset there ends the session this client holds.
    // Do not keep a copy of the pointer across that test.
    Client *m_vendor = nullptr;

    // Reads the tenant list anew through the administrator, so each call shows the latest state.
    // An unknown name gives an empty object, whose numbers then read as 0.
    QJsonObject tenantNamed(const QString &name)
    {
        for (const QJsonValue &v : m_admin->get(QStringLiteral("/api/desktop/users")).jsonArray()) {
            if (v.toObject().value(QStringLiteral("username")).toString() == name)
                return v.toObject();
        }
        return {};
    }

private slots:
    // Both pointers are set here; if a sign-in fails, Qt Test skips the test functions.
    void initTestCase() { QVERIFY(m_fx.startSignedIn({{&m_admin, accounts::admin}, {&m_vendor, accounts::vendor}})); }

    // Takes a sub-account through refusals, creation, the limit, deactivation and deletion, and
    // ends with the two accounts it started with.
    void subAccountLifecycle()
    {
        const QJsonArray before = m_vendor->get(QStringLiteral("/api/desktop/sub-accounts")).jsonArray();
        // Has to be exactly two: the limit is three, so there is room for one more and the next is
        // refused.
        QCOMPARE(before.size(), 2);
        const QJsonArray software = m_vendor->get(QStringLiteral("/api/desktop/software")).jsonArray();
        QVERIFY(!software.isEmpty());
        // Access to an instance is granted by a permission built from its id; id 2 would give
        // "software_2".
        const QString grant = QStringLiteral("software_%1").arg(software.first()[QStringLiteral("id")].toInt());
        // The base for all attempts. The variants below copy it and alter one thing, so each
        // refusal has one cause.
        QJsonObject body{{QStringLiteral("username"), QStringLiteral("agent_li")},
                         {QStringLiteral("email"), QStringLiteral("li@agent.example")},
                         {QStringLiteral("password"), QStringLiteral("agentpass1")},
                         {QStringLiteral("code"), QStringLiteral("123456")},
                         {QStringLiteral("permissions"), QJsonArray{grant, QStringLiteral("card_create")}}};

        // No code was sent yet.
        Reply r = m_vendor->postJson(QStringLiteral("/api/desktop/sub-accounts"), body);
        // The code in the body is the one accepted further down. It is refused now because none
        // has been requested for this address.
        QCOMPARE(r.status, 400);
        QCOMPARE(r.msg(), QStringLiteral("验证码错误或已过期"));
        QCOMPARE(m_vendor
                     ->postJson(QStringLiteral("/auth/custom/send-code"),
                                {{QStringLiteral("email"), QStringLiteral("not-an-email")},
                                 {QStringLiteral("purpose"), QStringLiteral("subaccount")}})
                     .status,
                 400);
        // From here on the code in the body is valid for this address.
        QCOMPARE(m_vendor
                     ->postJson(QStringLiteral("/auth/custom/send-code"),
                                {{QStringLiteral("email"), QStringLiteral("li@agent.example")},
                                 {QStringLiteral("purpose"), QStringLiteral("subaccount")}})
                     .status,
                 200);
        // This and the next two refusals must not use up the code, because the unaltered body
        // succeeds with it afterwards.
        QJsonObject wrongCode = body;
        wrongCode[QStringLiteral("code")] = QStringLiteral("000000");
        QCOMPARE(m_vendor->postJson(QStringLiteral("/api/desktop/sub-accounts"), wrongCode).status, 400);
        QJsonObject noInstance = body;
        noInstance[QStringLiteral("permissions")] = QJsonArray{QStringLiteral("card_create")};
        // Compared by message, as a bare 400 could also stem from the code or another field.
        QCOMPARE(m_vendor->postJson(QStringLiteral("/api/desktop/sub-accounts"), noInstance).msg(),
                 QStringLiteral("至少授权一个实例"));
        // The instance grant is kept, so the unknown permission is the only thing to object to.
        QJsonObject unknownPerm = body;
        unknownPerm[QStringLiteral("permissions")] = QJsonArray{grant, QStringLiteral("root_shell")};
        QCOMPARE(m_vendor->postJson(QStringLiteral("/api/desktop/sub-accounts"), unknownPerm).status, 400);

        r = m_vendor->postJson(QStringLiteral("/api/desktop/sub-accounts"), body);
        QCOMPARE(r.status, 200);
        const QJsonArray after = m_vendor->get(QStringLiteral("/api/desktop/sub-accounts")).jsonArray();
        QCOMPARE(after.size(), 3);
        QJsonObject created;
        // The new id is taken from the list and not from the creation reply, which also proves
        // that the account is listed.
        for (const QJsonValue &v : after) {
            if (v[QStringLiteral("username")].toString() == QLatin1String("agent_li"))
                created = v.toObject();
        }
        QCOMPARE(created.value(QStringLiteral("is_active")).toBool(), true);
        const int id = created.value(QStringLiteral("id")).toInt();

        // The fourth is one too many.
        m_vendor->postJson(QStringLiteral("/auth/custom/send-code"),
                           {{QStringLiteral("email"), QStringLiteral("wu@agent.example")},
                            {QStringLiteral("purpose"), QStringLiteral("subaccount")}});
        // Has its own name, its own address and a freshly requested code, so only the limit is
        // left to refuse it.
        QJsonObject fourth = body;
        fourth[QStringLiteral("username")] = QStringLiteral("agent_wu");
        fourth[QStringLiteral("email")] = QStringLiteral("wu@agent.example");
        r = m_vendor->postJson(QStringLiteral("/api/desktop/sub-accounts"), fourth);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.msg(), QStringLiteral("每个主账号最多可创建 3 个子代理"));

        // The new account signs in; switching it off ends its session.
        Client agent(m_fx.backend);
        QVERIFY(agent.signInOk(QStringLiteral("agent_li"), QStringLiteral("agentpass1")));
        QCOMPARE(agent.get(QStringLiteral("/api/desktop/me")).json()[QStringLiteral("role")].toString(),
                 QStringLiteral("subaccount"));
        // Done while the agent is still signed in, so that the next line can show the effect on a
        // live session.
        QCOMPARE(m_vendor
                     ->sendJson("PUT", QStringLiteral("/api/desktop/sub-accounts/%1").arg(id),
                                {{QStringLiteral("is_active"), false}})
                     .status,
                 200);
        // The running session is refused on its next request, not only at the next sign-in.
        QCOMPARE(agent.get(QStringLiteral("/api/desktop/me")).status, 401);
        // The password is right; the message has to name the deactivation as the cause and not a
        // wrong login.
        QVERIFY(agent.signIn(QStringLiteral("agent_li"), QStringLiteral("agentpass1"))
                    .text()
                    .contains(QStringLiteral("账号已被禁用")));

        // Another main account's sub-account is not found.
        QCOMPARE(m_admin->del(QStringLiteral("/api/desktop/sub-accounts/%1").arg(id)).status, 404);
        const Reply removed = m_vendor->del(QStringLiteral("/api/desktop/sub-accounts/%1").arg(id));
        QCOMPARE(removed.status, 200);
        // The earlier attempt by the administrator must have left the account in place, since this
        // deletion succeeded and brought the count back to two.
        QCOMPARE(m_vendor->get(QStringLiteral("/api/desktop/sub-accounts")).jsonArray().size(), 2);
        const Reply missing = m_vendor->del(QStringLiteral("/api/desktop/sub-accounts/%1").arg(id));
        QCOMPARE(missing.status, 404);
        // As with other DELETE requests, the refusal is the plain text of the body.
        QCOMPARE(missing.text(), QStringLiteral("子账号不存在"));
    }

    // Reads the unfiltered first page and uses its statistics and first row as the yardstick for
    // the filtered queries.
    void verificationLogsFilterAndPage()
    {
        Reply r = m_vendor->get(QStringLiteral("/api/desktop/verification-logs?time_range=24h&page=1&page_size=30"));
        QCOMPARE(r.status, 200);
        const QJsonObject all = r.json();
        const QJsonObject stats = all.value(QStringLiteral("stats")).toObject();
        // More than one page of rows is needed, or the page size check below would say nothing.
        QVERIFY(stats.value(QStringLiteral("total")).toInt() > 30);
        // Each log row counts as either a success or a failure; a third outcome left out of both
        // would break the sum.
        QCOMPARE(stats.value(QStringLiteral("success")).toInt() + stats.value(QStringLiteral("failed")).toInt(),
                 stats.value(QStringLiteral("total")).toInt());
        // The top-level total counts all matches, not the rows on the page: here it is above 30
        // while the page holds 30.
        QCOMPARE(all.value(QStringLiteral("total")).toInt(), stats.value(QStringLiteral("total")).toInt());
        QCOMPARE(all.value(QStringLiteral("items")).toArray().size(), 30);
        // Kept for the keyword query below, which searches for this row's address.
        const QJsonObject row = all.value(QStringLiteral("items")).toArray().first().toObject();
        for (const char *key :
             {"result", "outcome_label", "software_name", "timestamp", "reason_display", "card_key_masked", "ip"})
            QVERIFY2(row.contains(QLatin1String(key)), key);
        // The list must show the card key with its middle hidden.
        QVERIFY(row.value(QStringLiteral("card_key_masked")).toString().contains(QStringLiteral("****")));

        r = m_vendor->get(
            QStringLiteral("/api/desktop/verification-logs?time_range=24h&result=failed&page=1&page_size=100"));
        const QJsonObject failed = r.json();
        // The filtered total has to agree with the failures counted in the unfiltered reply, so
        // both queries have to see the same set of logs.
        QCOMPARE(failed.value(QStringLiteral("total")).toInt(), stats.value(QStringLiteral("failed")).toInt());
        for (const QJsonValue &v : failed.value(QStringLiteral("items")).toArray())
            QCOMPARE(v[QStringLiteral("result")].toString(), QStringLiteral("failed"));

        // The keyword narrows to rows that carry it.
        const QString ip = row.value(QStringLiteral("ip")).toString();
        r = m_vendor->get(QStringLiteral("/api/desktop/verification-logs?time_range=24h&page=1&page_size=30&keyword=")
                          + ip);
        // At least one match is certain, because the address was taken from a row in the same time
        // range. It also keeps the loop below from passing on an empty list.
        QVERIFY(r.json()[QStringLiteral("total")].toInt() >= 1);
        for (const QJsonValue &v : r.json()[QStringLiteral("items")].toArray())
            QCOMPARE(v[QStringLiteral("ip")].toString(), ip);

        // An unknown range is refused and does not fall back to a default.
        QCOMPARE(
            m_vendor->get(QStringLiteral("/api/desktop/verification-logs?time_range=week&page=1&page_size=30")).status,
            400);
        // Pages are counted from 1.
        QCOMPARE(
            m_vendor->get(QStringLiteral("/api/desktop/verification-logs?time_range=today&page=0&page_size=30")).status,
            400);
        // %zz is not a valid percent escape, so the query cannot be decoded into a page number.
        QCOMPARE(m_vendor->get(QStringLiteral("/api/desktop/verification-logs?time_range=today&page=%zz")).status, 400);
    }

    // Checks the order summary against the list, then closes and deletes pending orders. It uses
    // up two of them for good.
    void ordersSummaryAndCommands()
    {
        Reply r = m_admin->get(QStringLiteral("/api/desktop/orders/list?page=1&page_size=40"));
        QCOMPARE(r.status, 200);
        const QJsonObject reply = r.json();
        const QJsonObject counts = reply[QStringLiteral("summary")][QStringLiteral("counts")].toObject();
        // With no status filter, the summary's count of all orders and the number of matches are
        // the same.
        QCOMPARE(counts[QStringLiteral("all")].toInt(), reply[QStringLiteral("total")].toInt());
        // Paid, pending and expired together make up all orders; a new status would have to be
        // added to this sum.
        QCOMPARE(counts[QStringLiteral("paid")].toInt() + counts[QStringLiteral("pending")].toInt()
                     + counts[QStringLiteral("expired")].toInt(),
                 counts[QStringLiteral("all")].toInt());
        QVERIFY(reply[QStringLiteral("total")].toInt() > 40);
        QCOMPARE(reply[QStringLiteral("items")].toArray().size(), 40);
        const QJsonObject today =
            reply[QStringLiteral("summary")][QStringLiteral("benchmarks")][QStringLiteral("today")].toObject();
        QVERIFY(today.contains(QStringLiteral("count")));
        // The amount is expected as text; a JSON number would fail here.
        QVERIFY(today[QStringLiteral("amount_yuan")].isString());
        // If the list were empty, this would be an empty object and the first key check would
        // report it.
        const QJsonObject order = reply[QStringLiteral("items")][0].toObject();
        for (const char *key : {"id", "status", "status_label", "order_no_display", "out_trade_no", "amount_display",
                                "plan_label", "provider_label", "owner_username", "owner_id", "paid_at", "created_at"})
            QVERIFY2(order.contains(QLatin1String(key)), key);

        r = m_admin->get(QStringLiteral("/api/desktop/orders/list?page=1&page_size=40&status=pending"));
        const QJsonArray pending = r.json()[QStringLiteral("items")].toArray();
        // Two are required because both are used by id below.
        QVERIFY(pending.size() >= 2);
        for (const QJsonValue &v : pending)
            QCOMPARE(v[QStringLiteral("status")].toString(), QStringLiteral("pending"));
        const int p1 = pending.at(0)[QStringLiteral("id")].toInt();
        const int p2 = pending.at(1)[QStringLiteral("id")].toInt();

        // Only p1 is closed. That leaves one expired and one pending order, so the clean-up below
        // meets both kinds of unpaid order.
        r = m_admin->postJson(
            QStringLiteral("/api/desktop/orders/command"),
            {{QStringLiteral("action"), QStringLiteral("mark_expired")}, {QStringLiteral("pks"), QJsonArray{p1}}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.msg(), QStringLiteral("已关闭 1 笔待支付订单"));

        // Clean-up spares paid orders.
        const int paid = m_admin->get(QStringLiteral("/api/desktop/orders/list?page=1&page_size=1&status=paid"))
                             .json()[QStringLiteral("items")][0][QStringLiteral("id")]
                             .toInt();
        // Only the total matters here, so the page is kept to a single row.
        const int totalBefore = m_admin->get(QStringLiteral("/api/desktop/orders/list?page=1&page_size=1"))
                                    .json()[QStringLiteral("total")]
                                    .toInt();
        r = m_admin->postJson(QStringLiteral("/api/desktop/orders/command"),
                              {{QStringLiteral("action"), QStringLiteral("delete_unpaid")},
                               {QStringLiteral("pks"), QJsonArray{p1, p2, paid}}});
        // Three ids go in and two are affected: p1 (expired) and p2 (pending). The paid order is
        // passed over without failing the request.
        QCOMPARE(r.json()[QStringLiteral("data")][QStringLiteral("affected")].toInt(), 2);
        // The total confirms what the reply claimed: exactly two orders are gone.
        QCOMPARE(m_admin->get(QStringLiteral("/api/desktop/orders/list?page=1&page_size=1"))
                     .json()[QStringLiteral("total")]
                     .toInt(),
                 totalBefore - 2);

        // This action picks its orders itself, so an empty id list is fine.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/orders/command"),
                                {{QStringLiteral("action"), QStringLiteral("reconcile_recent")},
                                 {QStringLiteral("pks"), QJsonArray{}}})
                     .status,
                 200);
        // This one works on the orders it is given, so an empty list is refused.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/orders/command"),
                                {{QStringLiteral("action"), QStringLiteral("reconcile")},
                                 {QStringLiteral("pks"), QJsonArray{}}})
                     .status,
                 400);
        // Ids have to be JSON numbers; the text "1" is not converted.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/orders/command"),
                                {{QStringLiteral("action"), QStringLiteral("reconcile")},
                                 {QStringLiteral("pks"), QJsonArray{QStringLiteral("1")}}})
                     .status,
                 400);
        // An unknown provider is an error, not a filter that matches nothing.
        QCOMPARE(m_admin->get(QStringLiteral("/api/desktop/orders/list?provider=paypal")).status, 400);
    }

    // Changes the vendor's subscription, limits and password. The days are put back at the end,
    // but the new limits and the new password stay for the tests that follow.
    void tenantWrites()
    {
        const QJsonArray users = m_admin->get(QStringLiteral("/api/desktop/users")).jsonArray();
        QVERIFY(users.size() > 60);
        QJsonObject vendor = tenantNamed(QStringLiteral("vendor"));
        const int id = vendor[QStringLiteral("id")].toInt();
        // The starting point for the day sums; with 100 days left, the grant below has to give
        // 130.
        const int days = vendor[QStringLiteral("sub_days_left")].toInt();
        QVERIFY(vendor[QStringLiteral("sub_active")].toBool());

        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/users/%1/adjust-sub-days").arg(id),
                                {{QStringLiteral("days"), 30}})
                     .status,
                 200);
        QCOMPARE(tenantNamed(QStringLiteral("vendor"))[QStringLiteral("sub_days_left")].toInt(), days + 30);
        // The tenant's own billing view has to show the same figure as the administrator's list.
        QCOMPARE(m_vendor->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt(),
                 days + 30);
        // A negative number takes days away and here undoes the grant.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/users/%1/adjust-sub-days").arg(id),
                                {{QStringLiteral("days"), -30}})
                     .status,
                 200);
        // Zero would change nothing and is refused as a mistake.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/users/%1/adjust-sub-days").arg(id),
                                {{QStringLiteral("days"), 0}})
                     .status,
                 400);
        // A fraction is refused and not rounded to whole days.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/users/%1/adjust-sub-days").arg(id),
                                {{QStringLiteral("days"), 1.5}})
                     .status,
                 400);

        // Both limits go in one request. Zero is a valid limit here, while the negative one below
        // is refused.
        QCOMPARE(m_admin
                     ->sendJson("PATCH", QStringLiteral("/api/desktop/users/%1").arg(id),
                                {{QStringLiteral("software_limit"), 8}, {QStringLiteral("daily_card_limit"), 0}})
                     .status,
                 200);
        // The object read earlier is a snapshot, so it has to be fetched again to show the new
        // limit.
        vendor = tenantNamed(QStringLiteral("vendor"));
        QCOMPARE(vendor[QStringLiteral("software_limit")].toInt(), 8);
        QCOMPARE(m_admin
                     ->sendJson("PATCH", QStringLiteral("/api/desktop/users/%1").arg(id),
                                {{QStringLiteral("software_limit"), -1}})
                     .status,
                 400);
        // A change that names no field is an error, not a success without effect.
        QCOMPARE(m_admin->sendJson("PATCH", QStringLiteral("/api/desktop/users/%1").arg(id), {}).status, 400);
        // The body is valid, so the 404 comes from the id.
        QCOMPARE(
            m_admin
                ->sendJson("PATCH", QStringLiteral("/api/desktop/users/999999"), {{QStringLiteral("is_active"), true}})
                .status,
            404);

        // A password reset signs the tenant out everywhere; the new password works.
        Client second(m_fx.backend);
        // Has to sign in before the reset, so that there is a second live session for the reset to
        // end.
        QVERIFY(second.signInOk(accounts::vendor));
        // Refused for its length of 5 characters; the one accepted next has 12.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/users/%1/reset-password").arg(id),
                                {{QStringLiteral("password"), QStringLiteral("short")}})
                     .status,
                 400);
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/users/%1/reset-password").arg(id),
                                {{QStringLiteral("password"), QStringLiteral("newvendor123")}})
                     .status,
                 200);
        // This session was opened with the old password and ends with it.
        QCOMPARE(second.get(QStringLiteral("/api/desktop/me")).status, 401);
        // The old password now gets the same answer as any wrong one.
        QVERIFY(second.signIn(QStringLiteral("vendor"), QStringLiteral("vendor123"))
                    .text()
                    .contains(QStringLiteral("用户名或密码错误")));
        // The reset also ended the session of the shared vendor client. Later tests use m_vendor,
        // so it is replaced by a client signed in with the new password.
        m_vendor = m_fx.signIn({QStringLiteral("vendor"), QStringLiteral("newvendor123")});
        QVERIFY(m_vendor);
    }

    // Follows codes from generation through redemption to deletion. Of the three generated, the
    // first is redeemed, the last is deleted and the middle one stays unused.
    void redemptionCodesRoundTrip()
    {
        // The custom plan takes its length from custom_days, so each of these codes is worth 45
        // days.
        Reply r = m_admin->postJson(QStringLiteral("/api/desktop/redemption/generate"),
                                    {{QStringLiteral("plan"), QStringLiteral("custom")},
                                     {QStringLiteral("count"), 3},
                                     {QStringLiteral("custom_days"), 45},
                                     {QStringLiteral("remark"), QStringLiteral("测试")}});
        QCOMPARE(r.status, 200);
        const QJsonArray codes = r.json()[QStringLiteral("codes")].toArray();
        QCOMPARE(codes.size(), 3);
        const QString code = codes.first().toString();
        QVERIFY(code.startsWith(QLatin1String("VANTREL-")));

        const QJsonArray unused = m_admin
                                      ->get(QStringLiteral("/api/desktop/redemption/list?page_size=50&status=unused"))
                                      .json()[QStringLiteral("items")]
                                      .toArray();
        // The list is newest first, so the code generated last stands at the top.
        QCOMPARE(unused.first()[QStringLiteral("code")].toString(), codes.last().toString());
        for (const QJsonValue &v : unused)
            QCOMPARE(v[QStringLiteral("status")].toString(), QStringLiteral("unused"));

        // Read right before redeeming, because earlier tests may have moved the figure.
        const int daysBefore =
            m_vendor->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt();
        // Sent in lower case to show that case does not matter when a code is typed in.
        r = m_vendor->postJson(QStringLiteral("/api/billing/redeem"), {{QStringLiteral("code"), code.toLower()}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json()[QStringLiteral("ok")].toBool(), true);
        QCOMPARE(m_vendor->get(QStringLiteral("/api/billing/status")).json()[QStringLiteral("days_left")].toInt(),
                 daysBefore + 45);
        // Redeeming also leaves an order behind, already paid and first in the tenant's list, with
        // "redeem" as its provider.
        const QJsonObject newest =
            m_vendor->get(QStringLiteral("/api/billing/orders")).json()[QStringLiteral("orders")][0].toObject();
        QCOMPARE(newest[QStringLiteral("provider")].toString(), QStringLiteral("redeem"));
        QCOMPARE(newest[QStringLiteral("status")].toString(), QStringLiteral("paid"));

        // Sent in its original spelling this time. Since the lower-case form was redeemed, the
        // refusal shows that both count as the same code.
        r = m_vendor->postJson(QStringLiteral("/api/billing/redeem"), {{QStringLiteral("code"), code}});
        // The outcome of a redemption is read from "ok" in the body.
        QCOMPARE(r.json()[QStringLiteral("ok")].toBool(), false);
        QCOMPARE(r.msg(), QStringLiteral("兑换码已被使用"));
        QCOMPARE(
            m_vendor
                ->postJson(QStringLiteral("/api/billing/redeem"), {{QStringLiteral("code"), QStringLiteral("NOPE")}})
                .json()[QStringLiteral("ok")]
                .toBool(),
            false);

        // The generation reply gives the codes but not their ids, so the id is looked up in the
        // list of used ones. It stays 0 if the code is not there, which the check after the loop
        // catches.
        int usedId = 0;
        for (const QJsonValue &v : m_admin->get(QStringLiteral("/api/desktop/redemption/list?page_size=50&status=used"))
                                       .json()[QStringLiteral("items")]
                                       .toArray()) {
            if (v[QStringLiteral("code")].toString() == code)
                usedId = v[QStringLiteral("id")].toInt();
        }
        QVERIFY(usedId > 0);
        // A used code is kept and its deletion refused, with the reason as plain text.
        const Reply refused = m_admin->del(QStringLiteral("/api/desktop/redemption/%1").arg(usedId));
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.text(), QStringLiteral("已使用的兑换码不能删除"));
        // This is the last generated code and not the redeemed first one, so it is still unused
        // and may be deleted.
        const int unusedId = unused.first()[QStringLiteral("id")].toInt();
        QCOMPARE(m_admin->del(QStringLiteral("/api/desktop/redemption/%1").arg(unusedId)).status, 200);
        QCOMPARE(m_admin->del(QStringLiteral("/api/desktop/redemption/%1").arg(unusedId)).status, 404);

        // One request for 101 codes is refused as too many.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/redemption/generate"),
                                {{QStringLiteral("plan"), QStringLiteral("monthly")}, {QStringLiteral("count"), 101}})
                     .status,
                 400);
        // The custom plan without custom_days has no length, so it is refused.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/redemption/generate"),
                                {{QStringLiteral("plan"), QStringLiteral("custom")}, {QStringLiteral("count"), 1}})
                     .status,
                 400);
        // The count is fine; the plan name is not a known one.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/redemption/generate"),
                                {{QStringLiteral("plan"), QStringLiteral("weekly")}, {QStringLiteral("count"), 1}})
                     .status,
                 400);
    }

    // Checks which figures are present and not their values, since load and memory differ between
    // machines.
    void monitorShape()
    {
        const QJsonObject m = m_admin->get(QStringLiteral("/api/desktop/monitor")).json();
        for (const char *key : {"uptime_str", "cpu_percent", "ram_percent", "ram_used_mb", "ram_total_mb",
                                "disk_percent", "disk_used_gb", "disk_total_gb"})
            QVERIFY2(m.contains(QLatin1String(key)), key);
        // A key that is present but empty or text would read as 0 and fail here.
        QVERIFY(m[QStringLiteral("ram_total_mb")].toInt() > 0);
        const QJsonObject tables = m[QStringLiteral("db_stats")].toObject();
        // The counts are for data the backend already holds, so none of them may be zero.
        QVERIFY(tables[QStringLiteral("card")].toInt() > 0);
        QVERIFY(tables[QStringLiteral("software")].toInt() > 0);
        QVERIFY(tables[QStringLiteral("user")].toInt() > 0);
        // The statistics use the singular table names checked above; these other names must not
        // appear.
        QVERIFY(!tables.contains(QStringLiteral("cards")) && !tables.contains(QStringLiteral("instances")));
    }

    // Blocks the fingerprint the test clients themselves sign in with, proves that it takes
    // effect, then lifts the block. It needs the password set in tenantWrites and has to remove
    // its entry, or no further sign-in from here would work.
    void deviceBlacklistBlocksSignIn()
    {
        const int before = m_admin->get(QStringLiteral("/api/desktop/device-blacklist")).jsonArray().size();
        // The list has entries from the start, so the new one is judged by the growth in size.
        QVERIFY(before > 0);
        Reply r = m_admin->postJson(
            QStringLiteral("/api/desktop/device-blacklist"),
            {{QStringLiteral("device_fp"), deviceFingerprint()}, {QStringLiteral("reason"), QStringLiteral("撞库")}});
        QCOMPARE(r.status, 200);
        // Kept for lifting the block at the end.
        const int id = r.json()[QStringLiteral("data")][QStringLiteral("id")].toInt();
        // The administrator goes on working although it runs on the device just blocked: the block
        // stops new sign-ins, not this open session.
        QCOMPARE(m_admin->get(QStringLiteral("/api/desktop/device-blacklist")).jsonArray().size(), before + 1);
        // The same fingerprint in upper case counts as a duplicate, so case plays no part in the
        // comparison.
        QCOMPARE(m_admin
                     ->postJson(QStringLiteral("/api/desktop/device-blacklist"),
                                {{QStringLiteral("device_fp"), deviceFingerprint().toUpper()},
                                 {QStringLiteral("reason"), QString()}})
                     .status,
                 409);
        // A fingerprint of blanks is refused as missing and not stored.
        QCOMPARE(
            m_admin
                ->postJson(QStringLiteral("/api/desktop/device-blacklist"),
                           {{QStringLiteral("device_fp"), QStringLiteral(" ")}, {QStringLiteral("reason"), QString()}})
                .status,
            400);

        // The name and password are correct, so the 403 is due to the device alone.
        const Reply refused = Client(m_fx.backend).signIn(QStringLiteral("vendor"), QStringLiteral("newvendor123"));
        QCOMPARE(refused.status, 403);
        QVERIFY(refused.text().contains(QStringLiteral("该设备已被封禁")));

        QCOMPARE(m_admin->del(QStringLiteral("/api/desktop/device-blacklist/%1").arg(id)).status, 200);
        // The entry is gone after the first deletion, so a repeat finds nothing.
        QCOMPARE(m_admin->del(QStringLiteral("/api/desktop/device-blacklist/%1").arg(id)).status, 404);
        // The same sign-in that was refused above works as soon as the block is lifted.
        QVERIFY(Client(m_fx.backend).signInOk(QStringLiteral("vendor"), QStringLiteral("newvendor123")));
    }
};

// Runs the slots in the order they are declared, which this class depends on.
QTEST_GUILESS_MAIN(DevBackendOpsTest)
#include "tst_devbackend_ops.moc"
