/*
 * Turns a parsed HTTP request into a reply by way of a route table filled once in the constructor.
 * A request passes through handle() to dispatch(), which finds the session and the route, applies
 * the access and CSRF rules, decodes the body into a Ctx and lets run() call the handler. Handlers
 * and the JSON readers refuse a request by throwing RequestError, which run() turns into a reply
 * in the route's error style. Sessions live in the store that the handlers share, and the pointers
 * in a Ctx lead into that store.
 */
#include "Backend.h"

#include "DemoData.h"
#include "Pages.h"
#include "Routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace devbackend {

namespace {
// Used for both the stored expiry and the cookies' Max-Age, so browser and server drop a session
// at about the same time.
constexpr int kSessionDays = 30;

// Methods outside this list skip the CSRF check, so a GET route that changes something, such as
// sign-out, runs without a token.
bool isUnsafe(const QByteArray &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Pages of the administration site are sent to the login form, other paths get a JSON 401. The
// slash in the prefix matters: "/administrator" counts as another path. Only the path goes into
// "next", not the query.
HttpResponse unauthenticated(const QString &path)
{
    if (path == QLatin1String("/admin") || path.startsWith(QLatin1String("/admin/"))) {
        HttpResponse r = HttpResponse::redirect("/admin/login?next=" + percentEncode(path));
        r.body = QByteArrayLiteral("<!doctype html><title>请先登录</title>");
        return r;
    }
    return HttpResponse::message(401, QStringLiteral("未登录或登录已过期"));
}
} // namespace

// Dereferences user, so it may be called only where a session is present, as on routes that aren't
// public.
Account &Ctx::tenant() const
{
    Account *t = store.tenantOf(*user);
    // A session only resolves while its main account exists.
    return t ? *t : *user;
}

// The demo data is in the store before a route is registered. Registration order counts: when two
// routes fit the same method and path, the first one is used.
Backend::Backend(Options options) : m_options(std::move(options))
{
    seedDemoData(m_store, m_options);
    registerAuthRoutes(*this);
    registerCardRoutes(*this);
    registerInstanceRoutes(*this);
    registerAnnouncementRoutes(*this);
    registerDashboardRoutes(*this);
    registerAdminOpsRoutes(*this);
    registerSecurityRoutes(*this);
    registerBillingRoutes(*this);
    if (m_options.testHooks)
        registerTestHooks(*this);
}

// Patterns are split just as request paths are, so leading, trailing and doubled slashes make no
// difference.
void Backend::route(const QByteArray &method, const QString &pattern, Access access, BodyKind body, ErrorStyle errors,
                    Handler handler, bool csrf)
{
    m_routes.append(Route{method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), access, body, errors,
                          std::move(handler), csrf});
}

// The ids are handed over only on a full match. The pattern "/a/{id}/b/{id}" against "/a/7/b/12"
// gives 7 and 12, in path order.
bool Backend::matches(const Route &route, const QStringList &segments, QList<qint64> *ids) const
{
    if (route.segments.size() != segments.size())
        return false;
    QList<qint64> found;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &want = route.segments.at(i);
        if (want == QLatin1String("{id}")) {
            const QString &seg = segments.at(i);
            // Eighteen digits always fit a qint64, so the conversion below can't overflow. A
            // longer number simply doesn't match the route.
            bool ok = !seg.isEmpty() && seg.size() <= 18;
            // Only ASCII digits count, which rules out signs and the digits of other scripts.
            for (QChar c : seg)
                ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            if (!ok)
                return false;
            found.append(seg.toLongLong());
        } else if (want != segments.at(i)) {
            return false;
        }
    }
    *ids = found;
    return true;
}

HttpResponse Backend::handle(const HttpRequest &req)
{
    // The request is carried out in full before the hold is considered, so its changes to the
    // store are visible while the reply waits.
    HttpResponse response = dispatch(req);
    if (response.deferred || !m_store.heldPaths.contains(req.path))
        return response;
    // Worked out now, as any reply is; only its sending waits for the test's release.
    HttpResponse held;
    // The reply is captured by value and outlives this call. When the server supplies its send
    // function, both are stored as one closure that sends the reply once it is called.
    held.deferred = [this, response](std::function<void(const HttpResponse &)> send) {
        m_store.heldReplies.append([send = std::move(send), response] { send(response); });
    };
    return held;
}

// The order of the gates decides which refusal a caller sees: query encoding, route, session, CSRF
// token, body, role, then the handler's own checks. A token carried in a form is the exception, as
// it can be read only after the body.
HttpResponse Backend::dispatch(const HttpRequest &req)
{
    // Before a route is known, a deletion is still refused in plain text, the form the console shows as it comes.
    const ErrorStyle unrouted = req.method == "DELETE" ? ErrorStyle::Text : ErrorStyle::Json;
    const auto query = parseUrlEncoded(req.rawQuery);
    if (!query)
        return errorReply(unrouted, 400, QStringLiteral("请求参数编码错误"));

    const QStringList segments = req.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString first = segments.value(0);
    // Used only for paths that match no route; a matched route states its own access.
    const bool protectedPrefix = first == QLatin1String("admin") || first == QLatin1String("api")
                                 || first == QLatin1String("auth");

    // Runs for public routes as well, so an expired session is dropped by whatever request brings
    // its cookie.
    Session *session = resolveSession(req);

    const Route *found = nullptr;
    QList<qint64> ids;
    QByteArrayList allowed;
    bool anyProtected = false;
    // Goes on after the first hit, because a 405 has to name the methods of all routes on this
    // path.
    for (const Route &r : m_routes) {
        QList<qint64> rIds;
        if (!matches(r, segments, &rIds))
            continue;
        allowed.append(r.method);
        anyProtected = anyProtected || r.access != Access::Public;
        if (r.method == req.method && !found) {
            found = &r;
            ids = rIds;
        }
    }
    if (!found) {
        // Without a session, an unknown path under a protected prefix is answered like an existing
        // one, so it doesn't reveal which paths exist. "/admin/nope" leads to the login page,
        // "/nope" to a 404.
        if ((allowed.isEmpty() ? protectedPrefix : anyProtected) && !session)
            return unauthenticated(req.path);
        if (allowed.isEmpty())
            return errorReply(unrouted, 404, QStringLiteral("接口不存在"));
        HttpResponse r = errorReply(unrouted, 405, QStringLiteral("不支持的请求方法"));
        r.withHeader("Allow", allowed.join(", "));
        return r;
    }
    const Route &route = *found;
    // Comes before the body is looked at, so a caller without a session gets no parsing errors.
    if (route.access != Access::Public && !session)
        return unauthenticated(req.path);

    Ctx ctx{*this, m_store, req};
    ctx.session = session;
    // Not null when there is a session, since resolveSession() has just found the account.
    ctx.user = session ? m_store.account(session->accountId) : nullptr;
    ctx.ids = ids;
    ctx.query = *query;

    // The token belongs to a session, so without one there is nothing to compare. Public routes
    // reach this point in that state.
    const bool checkCsrf = route.csrf && isUnsafe(req.method) && session;
    // An empty token is refused outright; the comparison takes constant time so that its duration
    // doesn't tell how much of a guess was right.
    const auto csrfOk = [&](const QByteArray &token) {
        return !token.isEmpty() && constantTimeEquals(token, session->csrf);
    };
    // Refusals speak the route's own error style: the console shows a deletion's refusal body as it comes.
    HttpResponse csrfFailure = errorReply(route.errors, 403, QStringLiteral("CSRF 校验失败"));
    // A header token can be checked before the body is parsed. For forms the check waits until the
    // fields are decoded.
    if (checkCsrf && (route.body == BodyKind::None || route.body == BodyKind::Json)) {
        if (!csrfOk(req.header("x-csrf-token")))
            return csrfFailure;
    }

    const QByteArray type = mediaType(req.header("content-type"));
    switch (route.body) {
    case BodyKind::None: break;
    case BodyKind::Json: {
        // Body errors on JSON routes are written as JSON even if the route has another error
        // style.
        if (type != "application/json")
            return HttpResponse::message(415, QStringLiteral("请求体须为 JSON（Content-Type: application/json）"));
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(req.body, &err);
        // An empty body is a parse error too, so a JSON route needs at least {}.
        if (err.error != QJsonParseError::NoError)
            return HttpResponse::message(400, QStringLiteral("JSON 格式错误"));
        if (!doc.isObject())
            return HttpResponse::message(400, QStringLiteral("请求体须为 JSON 对象"));
        ctx.json = doc.object();
        break;
    }
    case BodyKind::Form:
    case BodyKind::Multipart:
    case BodyKind::FormOrMultipart: {
        // Each flag rules out the one kind that excludes it, so FormOrMultipart accepts either
        // type without a case of its own.
        const bool formOk = route.body != BodyKind::Multipart && type == "application/x-www-form-urlencoded";
        const bool multipartOk = route.body != BodyKind::Form && type == "multipart/form-data";
        std::optional<FieldMap> fields;
        if (formOk)
            fields = parseUrlEncoded(req.body);
        else if (multipartOk)
            fields = parseMultipart(req.body, req.header("content-type"));
        else
            return errorReply(route.errors, 415, QStringLiteral("不支持的表单格式"));
        if (!fields)
            return errorReply(route.errors, 400, QStringLiteral("表单格式错误"));
        ctx.form = *fields;
        if (checkCsrf && !csrfOk(ctx.form.value(QStringLiteral("csrf_token")).toUtf8()))
            return csrfFailure;
        break;
    }
    }

    // The role is tested last, so a signed-in account without it still sees token and body errors
    // first.
    if (route.access == Access::Superadmin && !ctx.isSuperadmin())
        return errorReply(route.errors, 403, QStringLiteral("需要超级管理员权限"));
    return run(route, ctx);
}

// Only RequestError becomes a reply here; other exceptions pass through to the caller.
HttpResponse Backend::run(const Route &route, Ctx &ctx)
{
    try {
        return route.handler(ctx);
    } catch (const RequestError &e) {
        return errorReply(route.errors, e.status, e.msg);
    }
}

HttpResponse errorReply(ErrorStyle style, int status, const QString &msg)
{
    switch (style) {
    case ErrorStyle::Json: return HttpResponse::message(status, msg);
    case ErrorStyle::Html: return HttpResponse::html(status, alertPage(QStringLiteral("操作失败"), msg));
    case ErrorStyle::Text: return HttpResponse::text(status, msg);
    }
    // Reached only by a value outside the enumeration, since the switch returns for every named
    // style.
    return HttpResponse::message(status, msg);
}

// Returns null for a missing, unknown or lapsed session. The pointer leads to the stored entry and
// is valid only until that entry is removed.
Session *Backend::resolveSession(const HttpRequest &request)
{
    const QByteArray id = request.cookies().value("session");
    if (id.isEmpty())
        return nullptr;
    auto it = m_store.sessions.find(id);
    if (it == m_store.sessions.end())
        return nullptr;
    const Account *a = m_store.account(it->accountId);
    const Account *tenant = a ? m_store.tenantOf(*a) : nullptr;
    // Disabling an account or its main account ends the session at its next use. The entry is
    // erased, so enabling the account again doesn't bring it back. A session expiring at this very
    // moment counts as expired.
    if (!a || !tenant || !a->active || !tenant->active || it->expiresAt <= QDateTime::currentDateTimeUtc()) {
        m_store.sessions.erase(it);
        return nullptr;
    }
    return &*it;
}

Session &Backend::startSession(qint64 accountId)
{
    Session s;
    s.id = randomHex(32);
    // Drawn separately from the id, because page scripts can read the CSRF cookie and must not
    // learn the session id from it.
    s.csrf = randomHex(24);
    s.accountId = accountId;
    // Fixed at sign-in; resolveSession() doesn't extend it with use.
    s.expiresAt = QDateTime::currentDateTimeUtc().addDays(kSessionDays);
    // Returns the entry in the store, not the local copy, so the reference outlives this call.
    return *m_store.sessions.insert(s.id, s);
}

HeaderList Backend::sessionCookies(const Session &session) const
{
    // The C locale keeps day and month names in English, as HTTP dates require. The 'GMT' is
    // literal text, which is right only because expiresAt is in UTC.
    const QByteArray expires =
        QLocale::c().toString(session.expiresAt, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
    // 30 days give 2592000 seconds.
    const QByteArray maxAge = QByteArray::number(qint64(kSessionDays) * 86400);
    // Only the session cookie is HttpOnly; the CSRF cookie stays readable so that a page script
    // can copy its value into the request header.
    return {
        {"Set-Cookie", "session=" + session.id + "; Path=/; Max-Age=" + maxAge + "; Expires=" + expires
                           + "; Secure; HttpOnly; SameSite=Lax"},
        {"Set-Cookie", "csrf_token=" + session.csrf + "; Path=/; Max-Age=" + maxAge + "; Expires=" + expires
                           + "; Secure; SameSite=Lax"},
    };
}

HeaderList Backend::clearedCookies()
{
    // A browser replaces a cookie only if name and path agree with the one it holds, so the path
    // must stay the same as in sessionCookies().
    const QByteArray past = "; Path=/; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Secure; SameSite=Lax";
    return {{"Set-Cookie", "session=" + past + "; HttpOnly"}, {"Set-Cookie", "csrf_token=" + past}};
}

// JSON readers

namespace {
// Marked as not returning, so the readers can go on after it as if the value were valid.
[[noreturn]] void badField(const QString &label, const QString &what) { throw RequestError{400, label + what}; }
} // namespace

// A missing key reads as undefined and fails the same test as a wrong type. An empty string
// passes; callers that need text check for it.
QString jsonString(const QJsonObject &o, const QString &key, const QString &label)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        badField(label, QStringLiteral("须为文本"));
    return v.toString();
}

// Null counts as absent here, so a caller can't tell the two apart.
std::optional<QString> jsonOptString(const QJsonObject &o, const QString &key, const QString &label)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        badField(label, QStringLiteral("须为文本"));
    return v.toString();
}

// No conversion: 1 and "true" are refused.
bool jsonBool(const QJsonObject &o, const QString &key, const QString &label)
{
    const QJsonValue v = o.value(key);
    if (!v.isBool())
        badField(label, QStringLiteral("须为 true 或 false"));
    return v.toBool();
}

// Only a missing key gives no value; null is refused, unlike in jsonOptString() and jsonOptInt().
std::optional<bool> jsonOptBool(const QJsonObject &o, const QString &key, const QString &label)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isBool())
        badField(label, QStringLiteral("须为 true 或 false"));
    return v.toBool();
}

namespace {
std::optional<qint64> wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // 3.0 passes and 3.5 doesn't. The limit lies below 2^53, up to which a double holds every
    // whole number exactly, so the conversion loses nothing.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}
} // namespace

// Both bounds are included. A wrong type and a value out of range get different messages.
qint64 jsonInt(const QJsonObject &o, const QString &key, const QString &label, qint64 min, qint64 max)
{
    const auto n = wholeNumber(o.value(key));
    if (!n)
        badField(label, QStringLiteral("须为整数"));
    if (*n < min || *n > max)
        badField(label, QStringLiteral("须在 %1 到 %2 之间").arg(min).arg(max));
    return *n;
}

std::optional<qint64> jsonOptInt(const QJsonObject &o, const QString &key, const QString &label, qint64 min, qint64 max)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return jsonInt(o, key, label, min, max);
}

// One element of another type refuses the whole list. Order and duplicates are kept, and an empty
// array gives an empty list.
QStringList jsonStringList(const QJsonObject &o, const QString &key, const QString &label)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        badField(label, QStringLiteral("须为文本列表"));
    QStringList out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isString())
            badField(label, QStringLiteral("须为文本列表"));
        out.append(e.toString());
    }
    return out;
}

// Elements follow the rules of wholeNumber() with no further range, so callers must check the ids
// themselves.
QList<qint64> jsonIntList(const QJsonObject &o, const QString &key, const QString &label)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        badField(label, QStringLiteral("须为整数列表"));
    QList<qint64> out;
    for (const QJsonValue &e : v.toArray()) {
        const auto n = wholeNumber(e);
        if (!n)
            badField(label, QStringLiteral("须为整数列表"));
        out.append(*n);
    }
    return out;
}

// A blank value counts as absent. The fallback is returned without a range check, so it may lie
// outside the bounds.
qint64 queryInt(const Ctx &c, const QString &key, qint64 fallback, qint64 min, qint64 max)
{
    const QString text = c.query.value(key).trimmed();
    if (text.isEmpty())
        return fallback;
    const auto n = parseDecimal(text);
    if (!n || *n < min || *n > max)
        throw RequestError{400, QStringLiteral("%1 须为 %2 到 %3 的整数").arg(key).arg(min).arg(max)};
    return *n;
}

std::optional<qint64> parseDecimal(const QString &text)
{
    // The 19 characters include the sign, which leaves room for the largest qint64,
    // 9223372036854775807, but not with a plus in front.
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    qsizetype i = 0;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    // Checked by hand because toLongLong() alone would also accept surrounding spaces; "12 " is
    // refused here.
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // Nineteen digits can still be too large: 9999999999999999999 passes the checks above and
    // fails only in the conversion.
    if (!ok)
        return std::nullopt;
    return n;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) {
        // The category adds the Unicode spaces, such as the no-break and the ideographic one. Line
        // breaks are control characters and stay: a tab, "a", a line break and a space become "a"
        // and the line break.
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    while (start < end && blank(text.at(start)))
        ++start;
    // Stops at start, so a text made only of blanks ends up empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString htmlEscape(const QString &text) { return text.toHtmlEscaped(); }

QString maskKey(const QString &key)
{
    // With eight characters or fewer, four from each end would show the whole key, so only the
    // first two remain: "ABCDEFGH" gives "AB****".
    if (key.size() <= 8)
        return key.left(2) + QStringLiteral("****");
    // The number of asterisks is fixed and doesn't tell the key's length: "ABCDEFGHIJKL" gives
    // "ABCD****IJKL".
    return key.left(4) + QStringLiteral("****") + key.right(4);
}

} // namespace devbackend
