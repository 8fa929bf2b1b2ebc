// Test infrastructure, registered only with --test-hooks and answered only to loopback peers: end sessions
// from outside (to exercise "session expired"), switch the offered update, and hold the replies to a path
// until the test releases them (to order a reply after an event without guessing a delay).

#include "Backend.h"
#include "Routes.h"

#include <QJsonDocument>

namespace devbackend {

namespace {

// An empty or whitespace-only body counts as an empty object, so a hook can be called with no body
// at all. Anything else must parse to a JSON object: malformed text and a bare array such as [1]
// both end in the same 400.
QJsonObject optionalBody(const Ctx &c)
{
    if (c.req.body.trimmed().isEmpty())
        return {};
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(c.req.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw RequestError{400, QStringLiteral("JSON 格式错误")};
    return doc.object();
}

// Each hook calls this before it reads the body or touches the store, so a caller from another
// host gets 403 and changes nothing.
void requireLoopback(const Ctx &c)
{
    if (!c.req.peer.isLoopback())
        throw RequestError{403, QStringLiteral("仅限本机调用")};
}

} // namespace

void registerTestHooks(Backend &b)
{
    b.route(
        "POST", QStringLiteral("/__test/expire-sessions"), Access::Public, BodyKind::None, ErrorStyle::Json,
        [](Ctx &c) {
            requireLoopback(c);
            const auto username = jsonOptString(optionalBody(c), QStringLiteral("username"),
                                                QStringLiteral("username"));
            int ended = 0;
            if (username) {
                // An unknown name is answered with 404 rather than a count of 0, so a misspelt
                // account in a test does not pass for success.
                const Account *a = c.store.accountByName(*username);
                if (!a)
                    throw RequestError{404, QStringLiteral("账号不存在")};
                // erase() already returns the next entry, so the iterator advances by hand only
                // when nothing was removed. Only this account's own sessions go; those of its
                // sub-accounts stay.
                for (auto it = c.store.sessions.begin(); it != c.store.sessions.end();) {
                    if (it->accountId == a->id) {
                        it = c.store.sessions.erase(it);
                        ++ended;
                    } else {
                        ++it;
                    }
                }
            } else {
                // The count is taken before clear(), which would leave 0 to report.
                ended = int(c.store.sessions.size());
                c.store.sessions.clear();
            }
            return HttpResponse::ok(QStringLiteral("ok"), {{QStringLiteral("expired"), ended}});
        },
        false);
    b.route(
        "POST", QStringLiteral("/__test/update"), Access::Public, BodyKind::None, ErrorStyle::Json,
        [](Ctx &c) {
            requireLoopback(c);
            const QString mode = jsonString(optionalBody(c), QStringLiteral("mode"), QStringLiteral("mode"));
            if (mode == QLatin1String("none"))
                c.store.updateMode = UpdateMode::None;
            else if (mode == QLatin1String("optional"))
                c.store.updateMode = UpdateMode::Optional;
            else if (mode == QLatin1String("force"))
                c.store.updateMode = UpdateMode::Forced;
            else
                throw RequestError{400, QStringLiteral("mode 须为 none、optional 或 force")};
            return HttpResponse::ok();
        },
        false);
    b.route(
        "POST", QStringLiteral("/__test/hold"), Access::Public, BodyKind::None, ErrorStyle::Json,
        [](Ctx &c) {
            requireLoopback(c);
            // The paths form a set, so holding one path twice equals holding it once.
            c.store.heldPaths.insert(jsonString(optionalBody(c), QStringLiteral("path"), QStringLiteral("path")));
            return HttpResponse::ok();
        },
        false);
    b.route(
        "POST", QStringLiteral("/__test/held"), Access::Public, BodyKind::None, ErrorStyle::Json,
        [](Ctx &c) {
            requireLoopback(c);
            // A test can poll this number to learn that its request has reached the hold before it
            // triggers the event to be ordered.
            return HttpResponse::ok(QStringLiteral("ok"), {{QStringLiteral("held"), int(c.store.heldReplies.size())}});
        },
        false);
    b.route(
        "POST", QStringLiteral("/__test/release"), Access::Public, BodyKind::None, ErrorStyle::Json,
        [](Ctx &c) {
            requireLoopback(c);
            // {"count": n} sends the n oldest and keeps holding; without it every one goes and holding ends.
            const std::optional<qint64> count = jsonOptInt(optionalBody(c), QStringLiteral("count"),
                                                           QStringLiteral("count"), 0, 1 << 20);
            // Holding ends before the first reply goes out, so requests prompted by these replies
            // are not held again.
            if (!count)
                c.store.heldPaths.clear();
            // The replies leave the store before any of them runs, so one that changes heldReplies
            // cannot disturb the loop. With three held, a count of 2 sends the first two and
            // leaves the third at the front; a count of 5 sends three and reports 3; a count of 0
            // sends none.
            QList<std::function<void()>> due;
            while (!c.store.heldReplies.isEmpty() && (!count || due.size() < *count))
                due.append(c.store.heldReplies.takeFirst());
            for (const auto &send : due)
                send();
            return HttpResponse::ok(QStringLiteral("ok"), {{QStringLiteral("released"), int(due.size())}});
        },
        false);
}

} // namespace devbackend
