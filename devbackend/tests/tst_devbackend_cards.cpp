// Licence cards: export and counts, commands, batch generation with its one-time keys, and import.

#include "DevBackendFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace harness;

// Exercises the licence card endpoints of one back end as the vendor and checks results by reading
// the cards back. A typical test picks a card from the full export, sends a command or form, and
// looks the card up again by key. Qt Test runs the slots in declaration order on the same data, so
// exportAndCountsAgree, which expects exactly 360 cards, has to come before the tests that delete
// or create some. Later tests compare against a count taken at their own start. The test of
// granted permissions starts a separate back end for each row instead.
class DevBackendCardsTest : public QObject
{
    Q_OBJECT

private:
    Fixture m_fx;
    // Set through its address by startSignedIn in initTestCase; the helpers below dereference it
    // unchecked, so they can be used only after that slot.
    Client *m_c = nullptr;

    // Downloads the whole export on each call and keeps nothing, so a lookup after a command sees
    // the new state. It also means that every cardByKey call costs a full export, which counts
    // when the list is long.
    QJsonArray cards() { return m_c->get(QStringLiteral("/admin/card/export/json")).jsonArray(); }

    // Returns an empty object when no card has the key. Tests use isEmpty() on the result to show
    // that a card is gone or was not created.
    QJsonObject cardByKey(const QString &key)
    {
        for (const QJsonValue &v : cards()) {
            if (v.toObject().value(QStringLiteral("key")).toString() == key)
                return v.toObject();
        }
        return {};
    }

    // The first card of the export with the given status.
    QJsonObject firstWithStatus(const QString &status)
    {
        // The answer depends on the present state: once a test bans or deletes a card, the next
        // call may return another one. Keep the key or the object when the same card is needed
        // again.
        for (const QJsonValue &v : cards()) {
            if (v.toObject().value(QStringLiteral("status")).toString() == status)
                return v.toObject();
        }
        return {};
    }

    // Sends the command as the vendor. Leaving out value leaves the field out of the body
    // altogether, which differs from sending null or an empty text.
    Reply command(const QString &action, const QStringList &keys, const QJsonValue &value = QJsonValue::Undefined)
    {
        QJsonObject body{{QStringLiteral("action"), action},
                         {QStringLiteral("keys"), QJsonArray::fromStringList(keys)}};
        if (!value.isUndefined())
            body.insert(QStringLiteral("value"), value);
        return m_c->postJson(QStringLiteral("/admin/card/command"), body);
    }

    // Gives -1 when the reply holds no numeric count, so an error reply cannot be mistaken for a
    // command that touched 0 cards.
    static int affected(const Reply &r)
    {
        return r.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("affected_count")).toInt(-1);
    }

private slots:
    void initTestCase() { QVERIFY(m_fx.startSignedIn({{&m_c, accounts::vendor}})); }

    void exportAndCountsAgree()
    {
        const QJsonArray list = cards();
        QCOMPARE(list.size(), 360);
        QMap<QString, int> seen;
        for (const QJsonValue &v : list) {
            const QJsonObject c = v.toObject();
            // Asks only that the keys exist. Fields such as banned_at may be null on a card they
            // do not apply to.
            for (const char *key : {"id", "key", "status", "duration_unit", "duration_value", "unbind_count", "hwid",
                                    "expire_date", "first_ip", "software", "last_seen_at", "remarks", "banned_at"})
                QVERIFY2(c.contains(QLatin1String(key)), key);
            QVERIFY(!c.value(QStringLiteral("software")).toString().isEmpty());
            // Builds an independent tally by status from the export, to be held against the
            // figures of the counts endpoint.
            seen[c.value(QStringLiteral("status")).toString()] += 1;
        }
        const QJsonObject counts =
            m_c->get(QStringLiteral("/admin/card/status_counts")).json().value(QStringLiteral("counts")).toObject();
        QCOMPARE(counts.value(QStringLiteral("all")).toInt(), 360);
        for (const QString &status :
             {QStringLiteral("unused"), QStringLiteral("used"), QStringLiteral("expired"), QStringLiteral("banned")}) {
            // Without this check a status missing from both sides would pass as 0 equals 0. It
            // also ensures that later tests find used and unused cards to work on. value() is used
            // because operator[] would insert missing statuses and spoil the size check below.
            QVERIFY2(seen.value(status) > 0, qPrintable(status));
            QCOMPARE(counts.value(status).toInt(), seen.value(status));
        }
        // Four distinct statuses, all four checked in the loop, means that no card carries a
        // status the counts leave out.
        QCOMPARE(seen.size(), 4);
    }

    void instanceLookupHasItems()
    {
        const QJsonArray items =
            m_c->get(QStringLiteral("/admin/card/instances")).json().value(QStringLiteral("items")).toArray();
        // Index 1 of this list is used by the batch test, so more than one instance must exist.
        QVERIFY(items.size() >= 3);
        const QJsonObject first = items.first().toObject();
        QVERIFY(first.value(QStringLiteral("id")).toInt() > 0);
        QVERIFY(!first.value(QStringLiteral("name")).toString().isEmpty());
    }

    void disableAndEnableRoundTrip()
    {
        // One used and one unused card are taken, so that enabling can be shown to restore two
        // different states.
        const QString key = firstWithStatus(QStringLiteral("used")).value(QStringLiteral("key")).toString();
        const QString unused = firstWithStatus(QStringLiteral("unused")).value(QStringLiteral("key")).toString();
        QVERIFY(!key.isEmpty() && !unused.isEmpty());
        const int bannedBefore = m_c->get(QStringLiteral("/admin/card/status_counts"))
                                     .json()[QStringLiteral("counts")][QStringLiteral("banned")]
                                     .toInt();

        // The unknown key is skipped without failing the request: three keys are sent and two
        // count as affected.
        Reply r = command(QStringLiteral("deactivate"), {key, unused, QStringLiteral("NO-SUCH-KEY")});
        QCOMPARE(r.status, 200);
        QCOMPARE(affected(r), 2);
        QCOMPARE(cardByKey(key).value(QStringLiteral("status")).toString(), QStringLiteral("banned"));
        QVERIFY(!cardByKey(key).value(QStringLiteral("banned_at")).toString().isEmpty());
        // The counts endpoint must follow the change as well, not just the card in the export.
        QCOMPARE(m_c->get(QStringLiteral("/admin/card/status_counts"))
                     .json()[QStringLiteral("counts")][QStringLiteral("banned")]
                     .toInt(),
                 bannedBefore + 2);

        r = command(QStringLiteral("activate"), {key, unused});
        QCOMPARE(affected(r), 2);
        // Enabling gives back the state the card's own history implies.
        QCOMPARE(cardByKey(key).value(QStringLiteral("status")).toString(), QStringLiteral("used"));
        QCOMPARE(cardByKey(unused).value(QStringLiteral("status")).toString(), QStringLiteral("unused"));
        // isNull is false for a missing key, so the field must still be present and hold JSON null
        // after enabling.
        QVERIFY(cardByKey(key).value(QStringLiteral("banned_at")).isNull());
    }

    // Values are sent as text, while the expected result is a typed JSON value: the text 5 must be
    // stored and exported as the number 5.
    void valueCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        // clang-format off
        QTest::newRow("remarks") << "set_remarks" << "代理 B \"VIP\"" << "remarks" << QJsonValue(QStringLiteral("代理 B \"VIP\""));
        QTest::newRow("empty remarks clear") << "set_remarks" << "" << "remarks" << QJsonValue(QString());
        QTest::newRow("unbind limit") << "set_unbind_limit" << "5" << "unbind_limit" << QJsonValue(5);
        QTest::newRow("empty unbind limit") << "set_unbind_limit" << "" << "unbind_limit" << QJsonValue(0);
        // The blanks around the digit must be ignored, so this text is read as 2.
        QTest::newRow("unbind count") << "set_unbind_count" << " 2 " << "unbind_count" << QJsonValue(2);
        // clang-format on
    }

    void valueCommands()
    {
        QFETCH(QString, action);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        // Picked afresh for each row. Rows may land on the same card, which does no harm as each
        // one sets its field before reading it.
        const QString key = firstWithStatus(QStringLiteral("used")).value(QStringLiteral("key")).toString();
        const Reply r = command(action, {key}, value);
        QCOMPARE(r.status, 200);
        QCOMPARE(affected(r), 1);
        // QJsonValue compares type as well as content, so a number stored as text would fail here.
        QCOMPARE(cardByKey(key).value(field), expected);
    }

    void resetHwidAndBanFirstIp()
    {
        // Keeps a copy of the card from before the commands; its first_ip is compared with the ban
        // at the end.
        const QJsonObject card = firstWithStatus(QStringLiteral("used"));
        const QString key = card.value(QStringLiteral("key")).toString();
        // The card must start with a hardware ID, or the affected count of 1 for the first reset
        // could not be expected.
        QVERIFY(!card.value(QStringLiteral("hwid")).toString().isEmpty());
        QCOMPARE(affected(command(QStringLiteral("reset_hwid"), {key})), 1);
        QCOMPARE(cardByKey(key).value(QStringLiteral("hwid")).toString(), QString());
        // A second reset finds nothing to clear.
        QCOMPARE(affected(command(QStringLiteral("reset_hwid"), {key})), 0);

        // Asks the ban center anew on each call, so the two readings around the command can be
        // compared.
        const auto bannedIps = [this] {
            return m_c->get(QStringLiteral("/admin/ban_center/data?hours=24"))
                .json()[QStringLiteral("data")][QStringLiteral("banned_ips")]
                .toInt();
        };
        const int before = bannedIps();
        QCOMPARE(affected(command(QStringLiteral("ban_first_ip"), {key})), 1);
        QCOMPARE(bannedIps(), before + 1);
        // The newest incident comes first, so index 0 on page 1 is the ban just made. Its address
        // must be the card's first IP.
        const QJsonObject newest = m_c->get(QStringLiteral("/admin/ban_center/incidents?page=1&size=20"))
                                       .json()[QStringLiteral("data")][QStringLiteral("items")][0]
                                       .toObject();
        QCOMPARE(newest.value(QStringLiteral("ip")).toString(), card.value(QStringLiteral("first_ip")).toString());
    }

    void deleteRemovesCards()
    {
        const QJsonArray before = cards();
        const QString a = before.at(0).toObject().value(QStringLiteral("key")).toString();
        const QString b = before.at(1).toObject().value(QStringLiteral("key")).toString();
        // The first key is sent twice but its card is counted once: three keys, two cards.
        QCOMPARE(affected(command(QStringLiteral("delete"), {a, b, a})), 2);
        QCOMPARE(cards().size(), before.size() - 2);
        QVERIFY(cardByKey(a).isEmpty());
        // Deleting a card that is already gone is not an error; the reply still carries a count,
        // and it is 0.
        QCOMPARE(affected(command(QStringLiteral("delete"), {a})), 0);
    }

    // Each command as a sub-account would send it, with the permission it needs.
    static void subAccountCommandRows()
    {
        // One table feeds both permission tests, so a refused command and its permitted twin stay
        // in step. An undefined value marks a command that takes none. The permission column is
        // read only by the test that grants it.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("permission");
        // clang-format off
        QTest::newRow("delete") << "delete" << QJsonValue(QJsonValue::Undefined) << "card_delete";
        QTest::newRow("deactivate") << "deactivate" << QJsonValue(QJsonValue::Undefined) << "card_ban";
        // Enabling needs the same permission as banning, and so does the IP ban below; the four
        // commands that change card fields share card_edit.
        QTest::newRow("activate") << "activate" << QJsonValue(QJsonValue::Undefined) << "card_ban";
        QTest::newRow("ban first IP") << "ban_first_ip" << QJsonValue(QJsonValue::Undefined) << "card_ban";
        QTest::newRow("reset HWID") << "reset_hwid" << QJsonValue(QJsonValue::Undefined) << "card_edit";
        QTest::newRow("remarks") << "set_remarks" << QJsonValue(QStringLiteral("子账号")) << "card_edit";
        QTest::newRow("unbind limit") << "set_unbind_limit" << QJsonValue(QStringLiteral("9")) << "card_edit";
        QTest::newRow("unbind count") << "set_unbind_count" << QJsonValue(QStringLiteral("0")) << "card_edit";
        // clang-format on
    }

    void subAccountWithoutThePermissionIsRefused_data() { subAccountCommandRows(); }

    // The demo sub-account may create and view cards, nothing more.
    void subAccountWithoutThePermissionIsRefused()
    {
        QFETCH(QString, action);
        QFETCH(QJsonValue, value);
        Client *sub = m_fx.signIn(accounts::sub);
        QVERIFY(sub);
        // Enabling is tried on a banned card, because on a used one an unchanged card would not
        // show that the command was refused.
        const QJsonObject card = firstWithStatus(action == QLatin1String("activate") ? QStringLiteral("banned")
                                                                                     : QStringLiteral("used"));
        const QString key = card.value(QStringLiteral("key")).toString();
        // The body is built by hand because command() sends as the vendor, and this request must
        // come from the sub-account.
        QJsonObject body{{QStringLiteral("action"), action}, {QStringLiteral("keys"), QJsonArray{key}}};
        if (!value.isUndefined())
            body.insert(QStringLiteral("value"), value);
        // The length of the ban center's reply serves as a simple measure of change, taken before
        // and after the refused command.
        const int bansBefore = m_c->get(QStringLiteral("/admin/ban_center/data?hours=24")).body.size();
        const Reply r = sub->postJson(QStringLiteral("/admin/card/command"), body);
        QCOMPARE(r.status, 403);
        QVERIFY(r.msg().startsWith(QStringLiteral("没有")));
        // Compares the whole card, so a change to any exported field is caught, not just one to
        // the field the command aims at.
        QCOMPARE(cardByKey(key), card);
        QCOMPARE(m_c->get(QStringLiteral("/admin/ban_center/data?hours=24")).body.size(), bansBefore);
    }

    void subAccountWithThePermissionRunsTheCommand_data() { subAccountCommandRows(); }

    void subAccountWithThePermissionRunsTheCommand()
    {
        QFETCH(QString, action);
        QFETCH(QJsonValue, value);
        QFETCH(QString, permission);
        // Each row starts its own back end with the permissions it needs, so the shared one keeps
        // its demo data. The delete row, for example, passes card_view_all,card_delete; the view
        // permission is there because the sub-account reads the export itself.
        Fixture granted({QStringLiteral("--sub-permissions"), QStringLiteral("card_view_all,") + permission});
        Client *sub = nullptr;
        QVERIFY(granted.startSignedIn({{&sub, accounts::sub}}));
        const QJsonArray list = sub->get(QStringLiteral("/admin/card/export/json")).jsonArray();
        QVERIFY(!list.isEmpty());
        // Takes the first card whatever its status. The test is about being let through, so only
        // the reply status is checked and not the affected count.
        QJsonObject body{{QStringLiteral("action"), action},
                         {QStringLiteral("keys"), QJsonArray{list.at(0).toObject().value(QStringLiteral("key"))}}};
        if (!value.isUndefined())
            body.insert(QStringLiteral("value"), value);
        const Reply r = sub->postJson(QStringLiteral("/admin/card/command"), body);
        QCOMPARE(r.status, 200);
    }

    void badCommandsAreRefused_data()
    {
        // The bodies are raw bytes, since malformed JSON could not be built from a QJsonObject.
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // clang-format off
        QTest::newRow("unknown action") << QByteArray("application/json") << QByteArray("{\"action\":\"explode\",\"keys\":[\"A\"]}") << 400;
        QTest::newRow("keys not a list") << QByteArray("application/json") << QByteArray("{\"action\":\"delete\",\"keys\":\"A\"}") << 400;
        QTest::newRow("key not a text") << QByteArray("application/json") << QByteArray("{\"action\":\"delete\",\"keys\":[1]}") << 400;
        QTest::newRow("no keys") << QByteArray("application/json") << QByteArray("{\"action\":\"delete\",\"keys\":[]}") << 400;
        QTest::newRow("value missing") << QByteArray("application/json") << QByteArray("{\"action\":\"set_remarks\",\"keys\":[\"A\"]}") << 400;
        QTest::newRow("limit not a number") << QByteArray("application/json") << QByteArray("{\"action\":\"set_unbind_limit\",\"keys\":[\"A\"],\"value\":\"x\"}") << 400;
        // Unlike the x in the row above, -1 is a proper number, so this row covers the range check
        // and not the parsing.
        QTest::newRow("negative count") << QByteArray("application/json") << QByteArray("{\"action\":\"set_unbind_count\",\"keys\":[\"A\"],\"value\":\"-1\"}") << 400;
        QTest::newRow("malformed JSON") << QByteArray("application/json") << QByteArray("{\"action\":") << 400;
        // Well-formed JSON, but a list where an object is needed.
        QTest::newRow("JSON list") << QByteArray("application/json") << QByteArray("[]") << 400;
        // The one row that fails on its content type, hence 415 in place of 400.
        QTest::newRow("not JSON at all") << QByteArray("text/plain") << QByteArray("action=delete") << 415;
        // clang-format on
    }

    void badCommandsAreRefused()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const int before = cards().size();
        // Uses send to control the content type and the exact bytes. The token header is given by
        // hand, so that the refusal comes from the body or its type and not from a missing token.
        const Reply r = m_c->send("POST", QStringLiteral("/admin/card/command"),
                                  {{"Content-Type", contentType}, {"X-CSRF-Token", m_c->csrf()}}, body);
        QCOMPARE(r.status, status);
        QVERIFY(!r.msg().isEmpty());
        QCOMPARE(cards().size(), before);
    }

    void batchKeysAreHandedOutOnce()
    {
        // Takes the ID from the instance list rather than assuming one, as the form does not
        // accept an unknown instance.
        const int instance = m_c->get(QStringLiteral("/admin/card/instances"))
                                 .json()[QStringLiteral("items")][1][QStringLiteral("id")]
                                 .toInt();
        const Reply created = m_c->postForm(QStringLiteral("/admin/card/batch_create"),
                                            {{QStringLiteral("software_id"), QString::number(instance)},
                                             {QStringLiteral("amount"), QStringLiteral("7")},
                                             {QStringLiteral("prefix"), QStringLiteral("QA-")},
                                             {QStringLiteral("duration_unit"), QStringLiteral("day")},
                                             {QStringLiteral("duration_value"), QStringLiteral("30")},
                                             {QStringLiteral("unbind_limit"), QStringLiteral("2")},
                                             {QStringLiteral("remarks"), QStringLiteral("批次")},
                                             {QStringLiteral("lua_version"), QString()}});
        // The redirect itself is the result: its Location header carries the token that the keys
        // are fetched with.
        QCOMPARE(created.status, 302);
        const QByteArray location = created.header("Location");
        const qsizetype at = location.indexOf("batch_token=");
        QVERIFY2(at >= 0, location.constData());
        // 12 is the length of "batch_token=". Whatever follows the token is cut off at the next &
        // or #, so "batch_token=abc&x=1#top" gives "abc".
        const QByteArray token = location.mid(at + 12).split('&').first().split('#').first();
        QVERIFY(!token.isEmpty());

        const Reply keys = m_c->get(QStringLiteral("/admin/card/batch_keys?token=") + QString::fromLatin1(token));
        QCOMPARE(keys.status, 200);
        // Empty parts are dropped, so a line break after the last key does not count as an eighth
        // line.
        const QStringList lines = keys.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 7);
        for (const QString &k : lines) {
            QVERIFY(k.startsWith(QLatin1String("QA-")));
            // Looks every handed-out key up in the export, which shows that the listed keys are
            // real cards with the values from the form.
            const QJsonObject card = cardByKey(k);
            QCOMPARE(card.value(QStringLiteral("status")).toString(), QStringLiteral("unused"));
            QCOMPARE(card.value(QStringLiteral("duration_value")).toInt(), 30);
            QCOMPARE(card.value(QStringLiteral("remarks")).toString(), QStringLiteral("批次"));
            QCOMPARE(card.value(QStringLiteral("unbind_limit")).toInt(), 2);
        }
        // The first fetch used the token up. A repeat gets 404 and a plain message, although the
        // cards themselves still exist.
        const Reply second = m_c->get(QStringLiteral("/admin/card/batch_keys?token=") + QString::fromLatin1(token));
        QCOMPARE(second.status, 404);
        QCOMPARE(second.text(), QStringLiteral("批次令牌无效或已过期"));
    }

    void badBatchesGetAnAlertPage_data()
    {
        // A row names one form field, the bad value to put into it and the message that the page
        // must show.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("alert");
        // clang-format off
        QTest::newRow("no instance") << "software_id" << "" << "请选择实例";
        QTest::newRow("unknown instance") << "software_id" << "999" << "实例不存在";
        // 0 and 5001 lie just outside the permitted range of 1 to 5000, so this row and the next
        // pin down both ends.
        QTest::newRow("zero amount") << "amount" << "0" << "生成数量须为 1 到 5000";
        QTest::newRow("huge amount") << "amount" << "5001" << "生成数量须为 1 到 5000";
        QTest::newRow("bad prefix") << "prefix" << "a b" << "前缀只能包含字母、数字、- 和 _，最多 16 位";
        QTest::newRow("bad unit") << "duration_unit" << "week" << "有效期单位无效";
        QTest::newRow("bad value") << "duration_value" << "x" << "有效期数值须为 1 到 100000 的整数";
        // clang-format on
    }

    void badBatchesGetAnAlertPage()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, alert);
        // A form that would be accepted as it stands. With just one field replaced, the alert must
        // be about that field.
        Fields fields{{QStringLiteral("software_id"), QStringLiteral("1")},
                      {QStringLiteral("amount"), QStringLiteral("3")},
                      {QStringLiteral("prefix"), QString()},
                      {QStringLiteral("duration_unit"), QStringLiteral("day")},
                      {QStringLiteral("duration_value"), QStringLiteral("1")},
                      {QStringLiteral("unbind_limit"), QString()},
                      {QStringLiteral("remarks"), QString()},
                      {QStringLiteral("lua_version"), QString()}};
        for (auto &f : fields) {
            if (f.first == field)
                f.second = value;
        }
        const int before = cards().size();
        const Reply r = m_c->postForm(QStringLiteral("/admin/card/batch_create"), fields);
        // Any 4xx status will do, since the rows differ in kind; the text of the alert is what
        // tells them apart.
        QVERIFY(r.status >= 400 && r.status < 500);
        // The expected text is escaped in the same way as the page's output, so the comparison
        // holds for messages with special characters too.
        QVERIFY2(
            r.text().contains(QStringLiteral("<div class=\"alert alert-danger\">%1</div>").arg(alert.toHtmlEscaped())),
            r.body.constData());
        QCOMPARE(cards().size(), before);
    }

    void importPreviewThenConfirm()
    {
        const QString existing = cards().at(5).toObject().value(QStringLiteral("key")).toString();
        // Mixes the cases that an import must sort out: both kinds of line end, blanks around a
        // key, an empty line, a repeated key, a key that already exists and a line that is no
        // valid key. Only IMP-0001, IMP-0002 and IMP-0003 are new and valid, hence the count of 3.
        const QString text =
            QStringLiteral("IMP-0001\r\n  IMP-0002\t\n\nIMP-0001\n%1\nbad key!\nIMP-0003").arg(existing);
        const Fields fields{{QStringLiteral("software_id"), QStringLiteral("2")},
                            {QStringLiteral("duration_unit"), QStringLiteral("month")},
                            {QStringLiteral("duration_value"), QStringLiteral("1")},
                            {QStringLiteral("keys_text"), text}};
        // Preview and confirmation send the same fields and differ in the action alone. The back
        // end gets the full text again at confirmation.
        Fields preview = fields;
        preview.append({QStringLiteral("action"), QStringLiteral("preview")});
        const Reply p = m_c->postMultipart(QStringLiteral("/admin/card/import"), preview);
        QCOMPARE(p.status, 200);
        QVERIFY2(QRegularExpression(QStringLiteral("确认导入\\s*3\\s*条")).match(p.text()).hasMatch(),
                 p.body.constData());
        QVERIFY(cardByKey(QStringLiteral("IMP-0001")).isEmpty()); // a preview changes nothing

        Fields confirm = fields;
        confirm.append({QStringLiteral("action"), QStringLiteral("confirm")});
        // The confirmation goes as an ordinary form while the preview went as multipart, so both
        // encodings are covered.
        const Reply done = m_c->postForm(QStringLiteral("/admin/card/import"), confirm);
        QCOMPARE(done.status, 302);
        for (const QString &k : {QStringLiteral("IMP-0001"), QStringLiteral("IMP-0002"), QStringLiteral("IMP-0003")}) {
            const QJsonObject card = cardByKey(k);
            QCOMPARE(card.value(QStringLiteral("status")).toString(), QStringLiteral("unused"));
            QCOMPARE(card.value(QStringLiteral("duration_unit")).toString(), QStringLiteral("month"));
        }
        // Importing the same keys again finds nothing new.
        const Reply again = m_c->postMultipart(QStringLiteral("/admin/card/import"), preview);
        QCOMPARE(again.status, 400);
        QVERIFY(again.text().contains(QStringLiteral("alert")));
        QVERIFY(!again.text().contains(QStringLiteral("确认导入")));
    }

    // The preview states its count before anything it echoes, and escapes what it echoes: typed text that
    // looks like the count cannot pass for it.
    void previewCountComesFirst()
    {
        // The second line imitates the count with a 9, and the third holds markup. Only PREV-0001
        // is a valid key, so the true count is 1.
        const QString text = QStringLiteral("PREV-0001\n确认导入 9 条\n<b>x</b>");
        const Fields fields{{QStringLiteral("software_id"), QStringLiteral("2")},
                            {QStringLiteral("duration_unit"), QStringLiteral("permanent")},
                            {QStringLiteral("duration_value"), QString()},
                            {QStringLiteral("keys_text"), text},
                            {QStringLiteral("action"), QStringLiteral("preview")}};
        const Reply p = m_c->postMultipart(QStringLiteral("/admin/card/import"), fields);
        QCOMPARE(p.status, 200);
        // match() finds the leftmost hit. If the echoed text came before the count, this would
        // capture 9 instead of 1.
        const QRegularExpressionMatch first =
            QRegularExpression(QStringLiteral("确认导入\\s*(\\d+)\\s*条")).match(p.text());
        QVERIFY(first.hasMatch());
        QCOMPARE(first.captured(1), QStringLiteral("1"));
        QVERIFY(!p.text().contains(QStringLiteral("<b>x</b>")));
        QVERIFY(p.text().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    }

    // Keys may be separated by line breaks, commas or blanks, as the import form says.
    void importSplitsOnCommasAndBlanks()
    {
        // Covers a comma with a blank after it, a blank alone, a full-width comma and a line
        // break. The comma and blank together must act as one separator and not yield an empty
        // key: five keys in all. A permanent card needs no duration_value.
        const Fields fields{
            {QStringLiteral("software_id"), QStringLiteral("2")},
            {QStringLiteral("duration_unit"), QStringLiteral("permanent")},
            {QStringLiteral("keys_text"), QStringLiteral("SEP-0001, SEP-0002 SEP-0003，SEP-0004\nSEP-0005")},
            {QStringLiteral("action"), QStringLiteral("preview")}};
        const Reply p = m_c->postMultipart(QStringLiteral("/admin/card/import"), fields);
        QCOMPARE(p.status, 200);
        QVERIFY2(p.text().contains(QStringLiteral("确认导入 5 条")), p.body.constData());
    }

    // The largest import the console sends (100,000 keys, well over 2 MiB) is checked and imported.
    void hundredThousandKeysImport()
    {
        QStringList keys;
        keys.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            keys.append(QStringLiteral("BULK-IMPORT-KEY-%1-XYZ").arg(i, 8, 10, QLatin1Char('0')));
        const QString text = keys.join(QLatin1Char('\n'));
        // Each key has 28 characters, so with the line breaks the text comes to 2,899,999, above
        // the 2,097,152 of 2 MiB. Shortening the keys could bring it under the size this test is
        // meant to exceed.
        QVERIFY(text.size() > 2 * 1024 * 1024);
        Fields fields{{QStringLiteral("software_id"), QStringLiteral("2")},
                      {QStringLiteral("duration_unit"), QStringLiteral("permanent")},
                      {QStringLiteral("keys_text"), text}};
        Fields preview = fields;
        preview.append({QStringLiteral("action"), QStringLiteral("preview")});
        const Reply p = m_c->postMultipart(QStringLiteral("/admin/card/import"), preview);
        // The message includes the transport error, because a connection cut during a large upload
        // leaves no useful status. The page text is limited to 300 characters to keep the log
        // readable.
        QVERIFY2(p.status == 200,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(p.status).arg(p.transportError, p.text().left(300))));
        QVERIFY(p.text().contains(QStringLiteral("确认导入 100000 条")));
        Fields confirm = fields;
        confirm.append({QStringLiteral("action"), QStringLiteral("confirm")});
        QCOMPARE(m_c->postForm(QStringLiteral("/admin/card/import"), confirm).status, 302);
        QVERIFY(cards().size() > 100000);
        // Back to the usual size for the tests after this one.
        QJsonArray bulk;
        // as_const keeps the loop from detaching the list, which could otherwise copy it. The keys
        // are collected for a single delete command.
        for (const QString &k : std::as_const(keys))
            bulk.append(k);
        // Removes the added cards again, since cards() loads the complete export on every call.
        // The request also shows that a command with 100,000 keys is accepted.
        QCOMPARE(m_c->postJson(QStringLiteral("/admin/card/command"),
                               {{QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("keys"), bulk}})
                     .status,
                 200);
    }

    void malformedMultipartIsRefused()
    {
        // The body stops inside the first part, without the closing --XYZ--. No token is sent
        // either, yet the answer must be 400 with the form error, not a refusal for the token.
        const Reply r = m_c->send("POST", QStringLiteral("/admin/card/import"),
                                  {{"Content-Type", "multipart/form-data; boundary=XYZ"}},
                                  "--XYZ\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\npreview");
        QCOMPARE(r.status, 400);
        QVERIFY(r.text().contains(QStringLiteral("表单格式错误")));
        // A multipart type without a boundary gives no way to split the body, so it is refused as
        // well.
        const Reply noBoundary = m_c->send("POST", QStringLiteral("/admin/card/import"),
                                           {{"Content-Type", "multipart/form-data"}}, "x");
        QCOMPARE(noBoundary.status, 400);
    }
};

QTEST_GUILESS_MAIN(DevBackendCardsTest)
#include "tst_devbackend_cards.moc"
