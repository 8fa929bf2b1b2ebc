// Instances and announcements: list shapes, the writes and what the next read shows.

#include "DevBackendFixture.h"

#include <QTest>

using namespace harness;

// Drives the instance and announcement endpoints of one dev backend process through a single
// client signed in as the vendor. A test usually sends a write, checks the status, then fetches
// the list again and looks the entry up, so stored state is judged and not just the reply.
// Instances are written as multipart forms and answer with a redirect, while the maintenance
// switch and the announcements speak JSON. All tests share the backend and its data, and Qt Test
// runs the slots in declaration order, so what one leaves behind is there for the next.
class DevBackendCatalogTest : public QObject
{
    Q_OBJECT

private:
    // One backend serves the whole class; nothing resets its data between tests.
    Fixture m_fx;
    // Filled through its address in initTestCase and null until then. This class does not delete
    // it.
    Client *m_c = nullptr;

    // Fetches the export anew on each call, so the result shows the state after the latest write.
    // The match is on the exact name; an empty object means no such instance, which the tests use
    // to prove a rename or a deletion.
    QJsonObject instanceNamed(const QString &name)
    {
        for (const QJsonValue &v : m_c->get(QStringLiteral("/admin/software/export/json")).jsonArray()) {
            if (v.toObject().value(QStringLiteral("name")).toString() == name)
                return v.toObject();
        }
        return {};
    }

    // Works like instanceNamed, but by id. A missing or non-numeric id reads as 0 through toInt(),
    // so look up real, positive ids only.
    QJsonObject announcement(int id)
    {
        for (const QJsonValue &v : m_c->get(QStringLiteral("/admin/api/announcements")).jsonArray()) {
            if (v.toObject().value(QStringLiteral("id")).toInt() == id)
                return v.toObject();
        }
        return {};
    }

    // A complete form that the server accepts. Tests for refusals change one field of it, so the
    // refusal can be put down to that field. Encryption is on and has a 13-character key, which
    // keeps the key checks in play.
    static Fields editorFields(const QString &name)
    {
        return {{QStringLiteral("name"), name},
                {QStringLiteral("strategy"), QStringLiteral("file_distribution")},
                {QStringLiteral("version"), QStringLiteral("1.2.3")},
                {QStringLiteral("update_content"), QStringLiteral("第一行\n第二行")},
                {QStringLiteral("encrypt_enabled"), QStringLiteral("y")},
                {QStringLiteral("encrypt_key"), QStringLiteral("k3y-for-files")},
                {QStringLiteral("maintenance_mode"), QStringLiteral("n")}};
    }

private slots:
    // When this fails, Qt Test runs none of the test functions, so none of them meets a null m_c.
    void initTestCase() { QVERIFY(m_fx.startSignedIn({{&m_c, accounts::vendor}})); }

    // Comes first and so sees the instances as the backend starts with them, before
    // maintenanceToggle inverts one.
    void instanceListShape()
    {
        const QJsonArray list = m_c->get(QStringLiteral("/admin/software/export/json")).jsonArray();
        // The lower bound also keeps the loop below from passing on an empty list.
        QVERIFY(list.size() >= 3);
        bool someInMaintenance = false;
        for (const QJsonValue &v : list) {
            const QJsonObject i = v.toObject();
            // Presence is checked by key, because value() on an absent key would quietly read as
            // empty, 0 or false later. The key name is printed on failure.
            for (const char *key :
                 {"id", "name", "instance_id", "version", "access_count", "strategy", "maintenance_mode", "secret_key",
                  "encrypt_enabled", "update_content", "maintenance_message"})
                QVERIFY2(i.contains(QLatin1String(key)), key);
            // toBool() gives false for anything that is not a JSON boolean, so a text such as "y"
            // would pass for "off" without this check.
            QVERIFY(i.value(QStringLiteral("maintenance_mode")).isBool());
            someInMaintenance = someInMaintenance || i.value(QStringLiteral("maintenance_mode")).toBool();
        }
        // A field stuck at false would satisfy the checks above; one instance in maintenance rules
        // that out.
        QVERIFY(someInMaintenance);
    }

    // Follows one instance from creation to deletion. The steps build on each other: the id found
    // after creation is used for the edit, the cards and the deletion.
    void createEditAndDelete()
    {
        const Reply created = m_c->postMultipart(QStringLiteral("/admin/software/create"),
                                                 editorFields(QStringLiteral("新实例")));
        // An accepted form answers with a redirect; a refused one returns a page with an alert,
        // see badEditorFormsAreRefused.
        QCOMPARE(created.status, 302);
        QJsonObject i = instanceNamed(QStringLiteral("新实例"));
        // The id is not taken from the reply, so the new instance has to be found by name.
        // Stopping here on an empty object avoids a row of misleading failures below.
        QVERIFY(!i.isEmpty());
        QCOMPARE(i.value(QStringLiteral("strategy")).toString(), QStringLiteral("file_distribution"));
        QCOMPARE(i.value(QStringLiteral("update_content")).toString(), QStringLiteral("第一行\n第二行"));
        QCOMPARE(i.value(QStringLiteral("encrypt_enabled")).toBool(), true);
        // The form carries no instance_id, so the server makes one up: 16 characters, separate
        // from the numeric id.
        QCOMPARE(i.value(QStringLiteral("instance_id")).toString().size(), 16);
        // The key the editor set is the one the instance hands out.
        QCOMPARE(i.value(QStringLiteral("secret_key")).toString(), QStringLiteral("k3y-for-files"));
        const int id = i.value(QStringLiteral("id")).toInt();

        // The editor leaves out empty texts: an edit without "update_content" clears it.
        Fields edit{{QStringLiteral("name"), QStringLiteral("改名实例")},
                    {QStringLiteral("strategy"), QStringLiteral("general")},
                    {QStringLiteral("version"), QString()},
                    {QStringLiteral("encrypt_enabled"), QStringLiteral("n")},
                    {QStringLiteral("maintenance_mode"), QStringLiteral("y")},
                    {QStringLiteral("maintenance_message"), QStringLiteral("维护中")}};
        QCOMPARE(m_c->postMultipart(QStringLiteral("/admin/software/edit/%1").arg(id), edit).status, 302);
        i = instanceNamed(QStringLiteral("改名实例"));
        // The same id under the new name shows that the entry was changed in place.
        QCOMPARE(i.value(QStringLiteral("id")).toInt(), id);
        // Two ways to clear a text are covered: version was sent empty, update_content was not
        // sent at all. Both held a value after the creation.
        QCOMPARE(i.value(QStringLiteral("version")).toString(), QString());
        QCOMPARE(i.value(QStringLiteral("update_content")).toString(), QString());
        QCOMPARE(i.value(QStringLiteral("maintenance_mode")).toBool(), true);
        QCOMPARE(i.value(QStringLiteral("maintenance_message")).toString(), QStringLiteral("维护中"));
        QCOMPARE(i.value(QStringLiteral("secret_key")).toString(), QString()); // encryption off: no key
        // If the edit had added a second instance, the old name would still be listed.
        QVERIFY(instanceNamed(QStringLiteral("新实例")).isEmpty());

        // Cards of a deleted instance go with it.
        QCOMPARE(m_c->postForm(QStringLiteral("/admin/card/batch_create"),
                               {{QStringLiteral("software_id"), QString::number(id)},
                                {QStringLiteral("amount"), QStringLiteral("2")},
                                {QStringLiteral("duration_unit"), QStringLiteral("permanent")}})
                     .status,
                 302);
        // Counts the exported cards that carry the given instance name. It matches by name and not
        // by id, so it needs the name the instance has at that moment.
        const auto cardsOf = [this](const QString &name) {
            int n = 0;
            for (const QJsonValue &v : m_c->get(QStringLiteral("/admin/card/export/json")).jsonArray())
                n += v.toObject().value(QStringLiteral("software")).toString() == name ? 1 : 0;
            return n;
        };
        // Without this count, the zero after the deletion would prove nothing.
        QCOMPARE(cardsOf(QStringLiteral("改名实例")), 2);
        const Reply removed = m_c->del(QStringLiteral("/admin/software/delete?pks=%1").arg(id));
        QCOMPARE(removed.status, 200);
        QVERIFY(instanceNamed(QStringLiteral("改名实例")).isEmpty());
        QCOMPARE(cardsOf(QStringLiteral("改名实例")), 0);

        // A refused deletion answers in plain text, which the console shows as it comes.
        const Reply again = m_c->del(QStringLiteral("/admin/software/delete?pks=%1").arg(id));
        // The id is well formed but gone, hence 404; the unreadable and the absent id below are
        // faults of the request and give 400.
        QCOMPARE(again.status, 404);
        QCOMPARE(again.text(), QStringLiteral("实例不存在"));
        QCOMPARE(m_c->del(QStringLiteral("/admin/software/delete?pks=x")).status, 400);
        QCOMPARE(m_c->del(QStringLiteral("/admin/software/delete")).status, 400);
    }

    // Each row replaces one field of editorFields. The field has to be one that form contains, or
    // the form would stay valid and be accepted.
    void badEditorFormsAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        // clang-format off
        QTest::newRow("blank name") << "name" << "   " << 400;
        // Depends on an instance of this name being there from the start. A clash with existing
        // data gives 409, where the other rows give 400.
        QTest::newRow("taken name") << "name" << "云剪辑 Pro" << 409;
        QTest::newRow("unknown strategy") << "strategy" << "magic" << 400;
        QTest::newRow("bad switch") << "encrypt_enabled" << "maybe" << 400;
        // The key is looked at because the base form has encryption switched on.
        QTest::newRow("short key") << "encrypt_key" << "abc" << 400;
        // clang-format on
    }

    void badEditorFormsAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, status);
        Fields f = editorFields(QStringLiteral("不该出现"));
        // Overwrites the value in place and leaves the other fields as they were.
        for (auto &p : f) {
            if (p.first == field)
                p.second = value;
        }
        // The count is compared again after the attempt, which catches a form that was answered
        // with an error but stored all the same.
        const int before = m_c->get(QStringLiteral("/admin/software/export/json")).jsonArray().size();
        const Reply r = m_c->postMultipart(QStringLiteral("/admin/software/create"), f);
        QCOMPARE(r.status, status);
        QVERIFY(r.text().contains(QStringLiteral("alert-danger")));
        QCOMPARE(m_c->get(QStringLiteral("/admin/software/export/json")).jsonArray().size(), before);
        // The form is valid here, so the 404 can only come from the id.
        QCOMPARE(
            m_c->postMultipart(QStringLiteral("/admin/software/edit/9999"), editorFields(QStringLiteral("x"))).status,
            404);
    }

    // Sends the opposite of the current state, so it works whichever way the first instance starts
    // out. The instance stays inverted afterwards.
    void maintenanceToggle()
    {
        // first() needs a non-empty array.
        const QJsonObject first =
            m_c->get(QStringLiteral("/admin/software/export/json")).jsonArray().first().toObject();
        const int id = first.value(QStringLiteral("id")).toInt();
        const bool was = first.value(QStringLiteral("maintenance_mode")).toBool();
        Reply r = m_c->postJson(QStringLiteral("/admin/software/maintenance_toggle"),
                                {{QStringLiteral("id"), id},
                                 {QStringLiteral("enabled"), !was},
                                 {QStringLiteral("message"), QStringLiteral("升级")}});
        QCOMPARE(r.status, 200);
        const QJsonObject now = instanceNamed(first.value(QStringLiteral("name")).toString());
        QCOMPARE(now.value(QStringLiteral("maintenance_mode")).toBool(), !was);
        // The message is expected in both directions: if the instance was in maintenance, it is
        // kept even though the request switched the mode off.
        QCOMPARE(now.value(QStringLiteral("maintenance_message")).toString(), QStringLiteral("升级"));

        r = m_c->postJson(
            QStringLiteral("/admin/software/maintenance_toggle"),
            {{QStringLiteral("id"), 9999}, {QStringLiteral("enabled"), true}, {QStringLiteral("message"), QString()}});
        QCOMPARE(r.status, 404);
        QCOMPARE(r.msg(), QStringLiteral("实例不存在"));
        // The id exists, so the 400 is about the body, where "enabled" is a text and not a JSON
        // boolean.
        r = m_c->postJson(QStringLiteral("/admin/software/maintenance_toggle"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("enabled"), QStringLiteral("yes")}});
        QCOMPARE(r.status, 400);
    }

    // Creates an announcement, changes it in part and in full, and deletes it twice, reading the
    // list between the steps.
    void announcementWrites()
    {
        Reply r = m_c->postJson(QStringLiteral("/admin/api/announcements/create"),
                                {{QStringLiteral("title"), QStringLiteral("  新公告  ")},
                                 {QStringLiteral("content"), QStringLiteral("<p>内容</p>")},
                                 {QStringLiteral("is_active"), true},
                                 {QStringLiteral("software_id"), 2}});
        QCOMPARE(r.status, 200);
        // A reply without an id would give 0 here and make the lookup below come back empty.
        const int id = r.json()[QStringLiteral("data")][QStringLiteral("id")].toInt();
        QJsonObject a = announcement(id);
        // The blanks around the title are kept, although a title of blanks alone is refused in
        // badAnnouncementsAreRefused.
        QCOMPARE(a.value(QStringLiteral("title")).toString(), QStringLiteral("  新公告  "));
        QCOMPARE(a.value(QStringLiteral("software_id")).toInt(), 2);
        // The request gave only the id 2; the server looks up the name that belongs to it.
        QCOMPARE(a.value(QStringLiteral("software_name")).toString(), QStringLiteral("云剪辑 Pro"));
        QCOMPARE(a.value(QStringLiteral("is_active")).toBool(), true);

        // A partial update changes only what it names.
        QCOMPARE(m_c->postJson(QStringLiteral("/admin/api/announcements/update/%1").arg(id),
                               {{QStringLiteral("is_active"), false}})
                     .status,
                 200);
        a = announcement(id);
        QCOMPARE(a.value(QStringLiteral("is_active")).toBool(), false);
        QCOMPARE(a.value(QStringLiteral("content")).toString(), QStringLiteral("<p>内容</p>"));
        QCOMPARE(a.value(QStringLiteral("software_id")).toInt(), 2);

        // An explicit null detaches the announcement from its instance, whereas leaving the key
        // out, as above, keeps the link.
        QCOMPARE(m_c->postJson(QStringLiteral("/admin/api/announcements/update/%1").arg(id),
                               {{QStringLiteral("title"), QStringLiteral("改")},
                                {QStringLiteral("content"), QStringLiteral("c")},
                                {QStringLiteral("is_active"), true},
                                {QStringLiteral("software_id"), QJsonValue::Null}})
                     .status,
                 200);
        a = announcement(id);
        // isNull() is false for an absent key, so this also requires the key to be present.
        QVERIFY(a.value(QStringLiteral("software_id")).isNull());
        QCOMPARE(a.value(QStringLiteral("software_name")).toString(), QString());

        QCOMPARE(m_c->postJson(QStringLiteral("/admin/api/announcements/delete/%1").arg(id), {}).status, 200);
        QVERIFY(announcement(id).isEmpty());
        // These deletions are POST requests and report failure as a JSON message, unlike the
        // DELETE requests on instances, which answer in plain text.
        r = m_c->postJson(QStringLiteral("/admin/api/announcements/delete/%1").arg(id), {});
        QCOMPARE(r.status, 404);
        QCOMPARE(r.msg(), QStringLiteral("公告不存在"));
    }

    // Each body has a single defect and is otherwise acceptable.
    void badAnnouncementsAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("body");
        // clang-format off
        QTest::newRow("no title") << QJsonObject{{QStringLiteral("content"), QStringLiteral("c")}, {QStringLiteral("is_active"), true}};
        QTest::newRow("blank title") << QJsonObject{{QStringLiteral("title"), QStringLiteral(" ")}, {QStringLiteral("content"), QStringLiteral("c")}, {QStringLiteral("is_active"), true}};
        QTest::newRow("flag as text") << QJsonObject{{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("content"), QStringLiteral("c")}, {QStringLiteral("is_active"), QStringLiteral("1")}};
        QTest::newRow("unknown instance") << QJsonObject{{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("content"), QStringLiteral("c")}, {QStringLiteral("is_active"), true}, {QStringLiteral("software_id"), 999}};
        // 1.5 must be refused and not cut down to instance 1.
        QTest::newRow("fractional instance") << QJsonObject{{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("content"), QStringLiteral("c")}, {QStringLiteral("is_active"), true}, {QStringLiteral("software_id"), 1.5}};
        // clang-format on
    }

    void badAnnouncementsAreRefused()
    {
        QFETCH(QJsonObject, body);
        const int before = m_c->get(QStringLiteral("/admin/api/announcements")).jsonArray().size();
        const Reply r = m_c->postJson(QStringLiteral("/admin/api/announcements/create"), body);
        // Both codes are accepted because an unknown instance may be reported as not found or as a
        // bad value.
        QVERIFY(r.status == 400 || r.status == 404);
        QVERIFY(!r.msg().isEmpty());
        QCOMPARE(m_c->get(QStringLiteral("/admin/api/announcements")).jsonArray().size(), before);
    }
};

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DevBackendCatalogTest)
#include "tst_devbackend_catalog.moc"
