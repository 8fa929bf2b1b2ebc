// Announcements: the list and the JSON writes (creation, partial update, deletion).

#include "Backend.h"
#include "Routes.h"

#include <QJsonArray>

namespace devbackend {

namespace {

// Takes the store because an announcement holds only the id of its linked instance; the name is
// looked up at each call. Without a link, "software_id" is written as null and "software_name" as
// an empty string, so both keys are present either way.
QJsonObject announcementJson(const Store &s, const Announcement &a)
{
    return QJsonObject{
        {QStringLiteral("id"), a.id},
        {QStringLiteral("title"), a.title},
        {QStringLiteral("content"), a.content},
        {QStringLiteral("is_active"), a.active},
        {QStringLiteral("software_id"), a.softwareId ? QJsonValue(*a.softwareId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("software_name"), a.softwareId ? s.instanceName(*a.softwareId) : QString()},
        {QStringLiteral("created_at"), formatDate(a.createdAt)},
        {QStringLiteral("updated_at"), formatDate(a.updatedAt)},
    };
}

// Doesn't return null: an unknown id ends the request with a 404 through RequestError, so callers
// use the result unchecked. The pointer leads into the store's list and must not be used after
// that list is changed.
Announcement *find(Ctx &c)
{
    for (Announcement &a : c.store.announcements) {
        if (a.id == c.id())
            return &a;
    }
    throw RequestError{404, QStringLiteral("公告不存在")};
}

// Applies the keys present in the body; "software_id" null unlinks the instance.
void apply(Ctx &c, Announcement &a, bool creating)
{
    // Fields are checked and assigned one after another, so a refusal further down leaves the
    // earlier ones already changed in the announcement passed in. Callers therefore pass an object
    // that isn't in the store yet.
    const QJsonObject &o = c.json;
    if (creating || o.contains(QStringLiteral("title"))) {
        const QString title = jsonString(o, QStringLiteral("title"), QStringLiteral("title"));
        // Trimming serves only this check; the title is stored with its outer spaces.
        if (title.trimmed().isEmpty())
            throw RequestError{400, QStringLiteral("公告标题不能为空")};
        // Counts UTF-16 units: 100 pass, 101 are refused.
        if (title.size() > 100)
            throw RequestError{400, QStringLiteral("公告标题不能超过 100 字")};
        a.title = title;
    }
    if (creating || o.contains(QStringLiteral("content"))) {
        // Unlike the title, the content may be empty, but a creation must still send the key.
        const QString content = jsonString(o, QStringLiteral("content"), QStringLiteral("content"));
        if (content.size() > 20000)
            throw RequestError{400, QStringLiteral("公告内容过长")};
        a.content = content;
    }
    // An absent key keeps the current value on an update and is refused on a creation. A null is
    // refused in both cases, by jsonOptBool.
    if (const auto active = jsonOptBool(o, QStringLiteral("is_active"), QStringLiteral("is_active")))
        a.active = *active;
    else if (creating)
        throw RequestError{400, QStringLiteral("is_active 须为 true 或 false")};
    if (o.contains(QStringLiteral("software_id"))) {
        // Null gives no value and so clears the link below, while 0 or a negative id is refused as
        // out of range.
        const auto id = jsonOptInt(o, QStringLiteral("software_id"), QStringLiteral("software_id"), 1,
                                   std::numeric_limits<qint32>::max());
        if (id && !c.store.instance(*id))
            throw RequestError{404, QStringLiteral("实例不存在")};
        a.softwareId = id;
    }
    a.updatedAt = QDateTime::currentDateTimeUtc();
}

} // namespace

void registerAnnouncementRoutes(Backend &b)
{
    b.route("GET", QStringLiteral("/admin/api/announcements"), Access::Session, BodyKind::None, ErrorStyle::Json,
            [](Ctx &c) {
                QJsonArray list;
                for (const Announcement &a : c.store.announcements)
                    list.append(announcementJson(c.store, a));
                return HttpResponse::json(200, list);
            });
    b.route("POST", QStringLiteral("/admin/api/announcements/create"), Access::Session, BodyKind::Json,
            ErrorStyle::Json, [](Ctx &c) {
                Announcement a;
                // Runs before the id is taken, so a refused creation neither uses up a number nor
                // reaches the list.
                apply(c, a, true);
                a.id = c.store.nextAnnouncementId++;
                // Copies the time apply() has just set, so a new announcement shows identical
                // creation and update times.
                a.createdAt = a.updatedAt;
                // Puts the newest first; the list route sends the stored order without sorting.
                c.store.announcements.prepend(a);
                return HttpResponse::ok(QStringLiteral("公告已发布"),
                                        {{QStringLiteral("data"), announcementJson(c.store, a)}});
            });
    b.route("POST", QStringLiteral("/admin/api/announcements/update/{id}"), Access::Session, BodyKind::Json,
            ErrorStyle::Json, [](Ctx &c) {
                Announcement *a = find(c);
                // The changes go to a copy that replaces the stored entry only once apply() has
                // returned. A valid title sent with an unknown "software_id" thus changes nothing.
                Announcement updated = *a;
                apply(c, updated, false);
                *a = updated;
                return HttpResponse::ok(QStringLiteral("公告已保存"),
                                        {{QStringLiteral("data"), announcementJson(c.store, *a)}});
            });
    // BodyKind::Json makes the dispatcher demand a JSON object, so a deletion needs at least {} as
    // its body although the handler reads only the path.
    b.route("POST", QStringLiteral("/admin/api/announcements/delete/{id}"), Access::Session, BodyKind::Json,
            ErrorStyle::Json, [](Ctx &c) {
                // The id is copied out because the removal destroys the element the pointer leads
                // to.
                const qint64 id = find(c)->id;
                c.store.announcements.removeIf([id](const Announcement &a) { return a.id == id; });
                return HttpResponse::ok(QStringLiteral("公告已删除"));
            });
}

} // namespace devbackend
