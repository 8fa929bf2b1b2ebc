// Instances: the list, maintenance switch, creation and editing (administration forms), deletion.

#include "Backend.h"
#include "Pages.h"
#include "Routes.h"

#include <QJsonArray>

namespace devbackend {

namespace {

// Shared by the export and the reply of the maintenance switch, so a renamed key changes both.
QJsonObject instanceJson(const Instance &i)
{
    return QJsonObject{
        {QStringLiteral("id"), i.id},
        {QStringLiteral("name"), i.name},
        {QStringLiteral("instance_id"), i.instanceId},
        {QStringLiteral("version"), i.version},
        {QStringLiteral("access_count"), i.accessCount},
        {QStringLiteral("strategy"), i.strategy},
        {QStringLiteral("maintenance_mode"), i.maintenanceMode},
        {QStringLiteral("maintenance_message"), i.maintenanceMessage},
        {QStringLiteral("secret_key"), i.secretKey},
        {QStringLiteral("encrypt_enabled"), i.encryptEnabled},
        {QStringLiteral("update_content"), i.updateContent},
        {QStringLiteral("created_at"), formatDate(i.createdAt)},
    };
}

// Reads a form switch. A missing field counts as off, because browsers leave out a checkbox that
// is not ticked. Case and outer blanks are ignored, so " ON " is true. Any other word is refused
// with 400 and the field's name instead of being taken as off.
bool formSwitch(const FieldMap &f, const QString &key)
{
    const QString v = f.value(key).trimmed().toLower();
    if (v.isEmpty() || v == QLatin1String("n") || v == QLatin1String("0") || v == QLatin1String("off")
        || v == QLatin1String("false"))
        return false;
    if (v == QLatin1String("y") || v == QLatin1String("1") || v == QLatin1String("on") || v == QLatin1String("true"))
        return true;
    throw RequestError{400, key + QStringLiteral(" 须为 y 或 n")};
}

// Applies the editor's fields to an instance (new or existing); the editor leaves out empty texts.
void applyForm(Ctx &c, Instance &target, qint64 selfId)
{
    // Everything down to the key check only reads and throws; target is written after the last
    // check, so a refused form leaves it unchanged.
    const FieldMap &f = c.form;
    const QString name = f.value(QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        throw RequestError{400, QStringLiteral("实例名称不能为空")};
    // size counts UTF-16 units, so a character outside the basic plane, such as most emoji, counts
    // as two. The same holds for the limits below.
    if (name.size() > 64)
        throw RequestError{400, QStringLiteral("实例名称不能超过 64 字")};
    for (const Instance &other : c.store.instances) {
        // An instance may keep its own name when edited, hence the test of selfId. create passes
        // 0, as the new instance has no id yet. The comparison is case-sensitive and uses the
        // trimmed name.
        if (other.id != selfId && other.name == name)
            throw RequestError{409, QStringLiteral("实例名称已存在")};
    }
    const QString strategy = f.value(QStringLiteral("strategy")).trimmed();
    if (strategy != QLatin1String("general") && strategy != QLatin1String("file_distribution"))
        throw RequestError{400, QStringLiteral("验证策略无效")};
    const QString version = f.value(QStringLiteral("version")).trimmed();
    if (version.size() > 32)
        throw RequestError{400, QStringLiteral("版本号不能超过 32 字")};
    const QString update = f.value(QStringLiteral("update_content"));
    if (update.size() > 2000)
        throw RequestError{400, QStringLiteral("更新内容不能超过 2000 字")};
    const QString message = f.value(QStringLiteral("maintenance_message"));
    if (message.size() > 500)
        throw RequestError{400, QStringLiteral("维护提示不能超过 500 字")};
    const bool encrypt = formSwitch(f, QStringLiteral("encrypt_enabled"));
    const bool maintenance = formSwitch(f, QStringLiteral("maintenance_mode"));
    const QString key = f.value(QStringLiteral("encrypt_key")).trimmed();
    // The length matters only when encryption is on and a key was typed. A blank key is allowed
    // and settled at the end; with encryption off, a typed key is ignored.
    if (encrypt && !key.isEmpty() && (key.size() < 8 || key.size() > 64))
        throw RequestError{400, QStringLiteral("加密密钥须为 8 到 64 位")};

    target.name = name;
    target.strategy = strategy;
    target.version = version;
    target.updateContent = update;
    target.maintenanceMessage = message;
    target.maintenanceMode = maintenance;
    target.encryptEnabled = encrypt;
    // Four cases: encryption off clears the key, a typed key replaces it, a blank field keeps the
    // stored one, and if there is none a random key is made. Switching encryption off and later on
    // again with a blank field therefore gives a new key, not the old one.
    if (!encrypt)
        target.secretKey.clear();
    else if (!key.isEmpty())
        target.secretKey = key;
    else if (target.secretKey.isEmpty())
        target.secretKey = QString::fromLatin1(randomHex(16));
}

// applyForm runs first, so a refused form neither uses up an id nor adds an instance. The id and
// instance_id are set here and not taken from the form.
HttpResponse create(Ctx &c)
{
    Instance i;
    applyForm(c, i, 0);
    i.id = c.store.nextInstanceId++;
    i.instanceId = QString::fromLatin1(randomHex(8));
    i.createdAt = QDateTime::currentDateTimeUtc();
    c.store.instances.append(i);
    return HttpResponse::redirect("/admin/software/list");
}

HttpResponse edit(Ctx &c)
{
    Instance *i = c.store.instance(c.id());
    if (!i)
        throw RequestError{404, QStringLiteral("实例不存在")};
    // Works on a copy that replaces the stored instance once applyForm has returned. The id,
    // instance_id and creation time carry over, because applyForm does not touch them.
    Instance updated = *i;
    applyForm(c, updated, i->id);
    *i = updated;
    c.store.instancesChanged();
    return HttpResponse::redirect("/admin/software/list");
}

// Changes the switch and, if one is sent, the message. The length check and the lookup come before
// the first write, so neither refusal leaves the instance half changed. The reply carries the
// instance as it is after the change.
HttpResponse toggleMaintenance(Ctx &c)
{
    const qint64 id = jsonInt(c.json, QStringLiteral("id"), QStringLiteral("id"), 1,
                              std::numeric_limits<qint32>::max());
    const bool enabled = jsonBool(c.json, QStringLiteral("enabled"), QStringLiteral("enabled"));
    const auto message = jsonOptString(c.json, QStringLiteral("message"), QStringLiteral("message"));
    if (message && message->size() > 500)
        throw RequestError{400, QStringLiteral("维护提示不能超过 500 字")};
    Instance *i = c.store.instance(id);
    if (!i)
        throw RequestError{404, QStringLiteral("实例不存在")};
    i->maintenanceMode = enabled;
    // Without a message in the request the stored text stays.
    if (message)
        i->maintenanceMessage = *message;
    return HttpResponse::ok(enabled ? QStringLiteral("已开启维护模式") : QStringLiteral("已关闭维护模式"),
                            {{QStringLiteral("data"), instanceJson(*i)}});
}

// Deletes the instances listed in pks, separated by commas. The first pass checks every id and the
// second deletes, so one bad id stops the whole request: for "3,7,99" with 99 unknown the answer
// is 404, and 3 and 7 remain.
HttpResponse remove(Ctx &c)
{
    const QString pks = c.query.value(QStringLiteral("pks")).trimmed();
    if (pks.isEmpty())
        throw RequestError{400, QStringLiteral("缺少 pks")};
    QList<qint64> ids;
    for (const QString &part : pks.split(QLatin1Char(','))) {
        const auto id = parseDecimal(part.trimmed());
        if (!id)
            throw RequestError{400, QStringLiteral("pks 须为实例编号")};
        if (!c.store.instance(*id))
            throw RequestError{404, QStringLiteral("实例不存在")};
        ids.append(*id);
    }
    int cards = 0;
    for (qint64 id : ids) {
        // Cards go with their instance, and their number is added up for the reply.
        cards += c.store.removeCardsOfInstance(id);
        for (Announcement &a : c.store.announcements) {
            // Announcements are kept and lose their link, so that none points to a deleted
            // instance.
            if (a.softwareId == id)
                a.softwareId.reset();
        }
        c.store.instances.removeIf([id](const Instance &i) { return i.id == id; });
    }
    // Called once after the loop, when all the listed instances are gone.
    c.store.instancesChanged();
    return HttpResponse::ok(QStringLiteral("已删除 %1 个实例").arg(ids.size()),
                            {{QStringLiteral("data"), QJsonObject{{QStringLiteral("deleted"), ids.size()},
                                                                  {QStringLiteral("deleted_cards"), cards}}}});
}

} // namespace

// All the routes here ask for a session. The error style follows the caller: JSON for the export
// and the maintenance switch, plain text for deletion, and HTML for the list and the two forms,
// which a browser shows as pages.
void registerInstanceRoutes(Backend &b)
{
    b.route("GET", QStringLiteral("/admin/software/export/json"), Access::Session, BodyKind::None, ErrorStyle::Json,
            [](Ctx &c) {
                QJsonArray list;
                for (const Instance &i : c.store.instances)
                    list.append(instanceJson(i));
                return HttpResponse::json(200, list);
            });
    b.route("POST", QStringLiteral("/admin/software/maintenance_toggle"), Access::Session, BodyKind::Json,
            ErrorStyle::Json, toggleMaintenance);
    b.route("DELETE", QStringLiteral("/admin/software/delete"), Access::Session, BodyKind::None, ErrorStyle::Text,
            remove);
    b.route("POST", QStringLiteral("/admin/software/create"), Access::Session, BodyKind::FormOrMultipart,
            ErrorStyle::Html, create);
    b.route("POST", QStringLiteral("/admin/software/edit/{id}"), Access::Session, BodyKind::FormOrMultipart,
            ErrorStyle::Html, edit);
    b.route("GET", QStringLiteral("/admin/software/list"), Access::Session, BodyKind::None, ErrorStyle::Html,
            [](Ctx &c) {
                QString rows;
                // The texts come from the form and are escaped before they enter the markup.
                // Passing all three to one arg call fills the places in a single step, so a name
                // containing "%2" is not taken for a place marker.
                for (const Instance &i : c.store.instances)
                    rows += QStringLiteral("<li>%1 <code>%2</code> v%3</li>")
                                .arg(htmlEscape(i.name), htmlEscape(i.instanceId), htmlEscape(i.version));
                return HttpResponse::html(200, adminPage(QStringLiteral("实例列表"), c.session->csrf,
                                                         QStringLiteral("<ul>%1</ul>").arg(rows)));
            });
}

} // namespace devbackend
