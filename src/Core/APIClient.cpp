/*
 * Carries the reads and writes of the admin back end over HTTP as coroutines. The public calls
 * pass an empty RequestScope to a twin ending in "In", which builds the request, awaits the
 * transport, checks the reply for a lost sign-in and turns it into text, bytes, JSON or a
 * FormResponse. JSON writes and deletes first obtain the CSRF token from the session, which may
 * itself read a page through getTextIn. The transport, the session and their awaiting coroutines
 * share one lifetime token, so code that resumes after an await has to establish that the client
 * still exists before it touches a member.
 */
#include "APIClient.h"

#include "APIError.h"
#include "Utf8.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QPointer>

namespace {

QPointer<APIClient> &sharedSlot()
{
    // A QPointer turns null by itself when the client is destroyed, so shared() stops at its
    // qFatal instead of returning a dangling pointer.
    static QPointer<APIClient> client;
    return client;
}

} // namespace

// ---- set-up

APIClient::APIClient(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_transport(settings, this, m_lifetime.token())
    , m_session(m_transport.cookieStore(), m_transport.pathURL(QStringLiteral("/")), m_lifetime.token())
{
    // Set in the body because the observer uses m_session, which is built after m_transport. The
    // session's own initializer takes the transport's cookie store, so the declaration order of
    // the two members matters as well.
    m_transport.setReplyObserver([this] { m_session.rememberCookies(); });
}

APIClient::~APIClient()
{
    // Must come before abortAll(): the coroutines that the abort resumes then find their token
    // ended and stop, instead of going on with a client that is half destroyed.
    m_lifetime.end();
    // The slot is emptied only when it names this client; if another one was installed meanwhile,
    // that one stays.
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
    // Every call still waiting resumes now and ends as cancelled; otherwise its coroutines would wait for ever.
    m_transport.abortAll();
}

APIClient *APIClient::shared()
{
    // The composition root installs it before any screen exists (a test installs its own): none is a bug.
    if (!sharedSlot())
        qFatal("APIClient::shared() called before a client was installed");
    return sharedSlot();
}

// Takes no ownership: whoever made the client also destroys it.
void APIClient::setShared(APIClient *client) { sharedSlot() = client; }

void APIClient::prepareTls(const QString &extraCaFile) { APITransport::prepareTls(extraCaFile); }

void APIClient::preconnect() { m_transport.preconnect(); }

void APIClient::setTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds total)
{
    m_transport.setTimeouts(idle, total);
}

// ---- reply checks

void APIClient::checkAuthentication(int status, const std::optional<QString> &location)
{
    if (status == 401)
        throw APIError::notAuthenticated();
    // The location is matched by substring, so relative and absolute addresses count alike, with
    // or without a query. A 302 to "/admin/login?next=x" means the sign-in is lost, while a 302 to
    // "/admin/cards" passes here and is left to refuseRedirect.
    if (status >= 300 && status <= 399 && location
        && (location->contains(QLatin1String("/admin/login")) || location->contains(QLatin1String("/login"))))
        throw APIError::notAuthenticated();
}

void APIClient::refuseRedirect(int status)
{
    // The body of a redirect ("moved", a link) means nothing to the user.
    if (status >= 300 && status <= 399)
        throw APIError::http(status, QStringLiteral("服务器返回了重定向，已拒绝跟随"));
}

void APIClient::checkReply(const RawReply &reply)
{
    // The order matters: refuseRedirect throws for every 3xx, so if it ran first, a redirect to
    // the sign-in page would be reported as a plain HTTP error and not as a lost sign-in.
    checkAuthentication(reply.status, reply.location);
    refuseRedirect(reply.status);
}

// ---- reads

QCoro::Task<RawReply> APIClient::readIn(RequestScope scope, QString path, Query query, std::shared_ptr<BodySink> sink)
{
    const QNetworkRequest request = m_transport.makeRequest(m_transport.url(path, query));
    // The true marks a read that may be repeated after a transfer failure. The writes below pass
    // false, since a repeat could apply the same change twice.
    RawReply reply = co_await m_transport.perform(request, "GET", {}, true, scope, std::move(sink));
    checkReply(reply);
    co_return reply;
}

QCoro::Task<> APIClient::streamIn(RequestScope scope, QString path, std::shared_ptr<BodySink> sink)
{
    // The path is copied, not moved, because the error message below still needs it.
    const RawReply reply = co_await readIn(std::move(scope), path, {}, std::move(sink));
    if (!isSuccessStatus(reply.status))
        throw APIError::http(reply.status, message(reply.status, path, reply.body));
}

// Not a coroutine itself: it returns the task of getTextIn, whose frame owns the moved arguments,
// so nothing refers to this call's parameters once it has returned.
QCoro::Task<QString> APIClient::getText(QString path, Query query)
{
    return getTextIn(RequestScope(), std::move(path), std::move(query));
}

QCoro::Task<QString> APIClient::getTextIn(RequestScope scope, QString path, Query query)
{
    const RawReply reply = co_await readIn(std::move(scope), std::move(path), std::move(query));
    // Decoded before the status test because both outcomes use it: the text is the result on
    // success and the error's message otherwise, taken whole and not passed through message().
    const QString text = decodeUtf8OrEmpty(reply.body);
    if (!isSuccessStatus(reply.status))
        throw APIError::http(reply.status, text);
    co_return text;
}

QCoro::Task<QByteArray> APIClient::getData(QString path, Query query)
{
    return getDataIn(RequestScope(), std::move(path), std::move(query));
}

QCoro::Task<QByteArray> APIClient::getDataIn(RequestScope scope, QString path, Query query)
{
    const RawReply reply = co_await readIn(std::move(scope), path, std::move(query));
    if (!isSuccessStatus(reply.status))
        throw APIError::http(reply.status, message(reply.status, path, reply.body));
    co_return reply.body;
}

QCoro::Task<QList<QJsonObject>> APIClient::getJSONDictionaryArray(QString path, Query query)
{
    return getJSONDictionaryArrayIn(RequestScope(), std::move(path), std::move(query));
}

QCoro::Task<QList<QJsonObject>> APIClient::getJSONDictionaryArrayIn(RequestScope scope, QString path, Query query)
{
    // Taken before the first co_await: after it the client may be gone, and m_lifetime with it.
    const LifetimeToken alive = m_lifetime.token();
    QByteArray body = co_await getDataIn(scope, path, std::move(query));
    // Read before the body is moved into the closure, which leaves this variable without its
    // bytes. The size decides where the decode runs: 65,535 bytes are decoded at once, 65,536 on a
    // pool thread.
    const qsizetype size = body.size();
    // The closure owns the body and the path and uses no member of the client, so it can run on a
    // pool thread and even outlast the client.
    auto decode = [body = std::move(body), path]() -> QList<QJsonObject> {
        const QString notAList = QStringLiteral("响应非 JSON 数组");
        if (!looksLikeJSON(body))
            throw APIError::decoding(notAList);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            DecodingError::logParseFailure(path, error);
            throw APIError::decoding(notAList);
        }

        // All or nothing: a single element that is not an object rejects the whole array, so
        // [{"a":1}, 2] gives no list.
        const auto objectsOf = [](const QJsonArray &array) -> std::optional<QList<QJsonObject>> {
            QList<QJsonObject> objects;
            objects.reserve(array.size());
            for (const QJsonValue &value : array) {
                if (!value.isObject())
                    return std::nullopt;
                objects.append(value.toObject());
            }
            return objects;
        };
        // A top-level array that objectsOf rejects yields an empty list and not an exception; only
        // a body that is not JSON throws.
        if (document.isArray())
            return objectsOf(document.array()).value_or(QList<QJsonObject>());
        const QList<QJsonArray> nested = nestedArrays(document.object());
        // The first list that passes wins. With {"items":[1],"data":[{"id":7}]} the items are
        // rejected and data is returned; an empty "items" passes, and data is then not looked at.
        for (const QJsonArray &array : nested) {
            if (auto objects = objectsOf(array))
                return *objects;
        }
        return QList<QJsonObject>();
    };
    // Made outside the co_await: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<QList<QJsonObject>> decoding = decodeReply(alive, scope, size, std::move(decode));
    co_return co_await std::move(decoding);
}

QJsonValue APIClient::parseJSONBody(const QString &path, const QByteArray &body)
{
    // Whatever does not start with { or [ counts as a page, so an empty body or a bare 42 ends
    // here and does not reach the parser.
    if (!looksLikeJSON(body))
        throw APIError::server(path + QStringLiteral(" 返回的是网页而不是数据，服务端可能还没更新"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw APIError::decoding(DecodingError::parseFailure(path, error).description());
    if (document.isArray())
        return document.array();
    return document.object();
}

QList<QJsonArray> APIClient::nestedArrays(const QJsonValue &root)
{
    QList<QJsonArray> arrays;
    if (!root.isObject())
        return arrays;
    const QJsonObject object = root.toObject();
    // The order of the keys is the order in which callers try the lists. A key whose value is not
    // an array is skipped: {"data":{},"rows":[1,2]} gives just the rows.
    for (const char *key : {"items", "data", "rows", "list"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isArray())
            arrays.append(value.toArray());
    }
    return arrays;
}

QString APIClient::notAListDescription(const QJsonValue &root)
{
    return DecodingError::describe({}, DecodingError::Expected::Array, root);
}

// ---- writes

QCoro::Task<QByteArray> APIClient::postJSON(QString path, QJsonObject body)
{
    return sendJSON("POST", std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::putJSON(QString path, QJsonObject body)
{
    return sendJSON("PUT", std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::patchJSON(QString path, QJsonObject body)
{
    return sendJSON("PATCH", std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::sendJSON(QByteArray method, QString path, QJsonObject body)
{
    return sendJSONIn(RequestScope(), std::move(method), std::move(path), std::move(body));
}

QCoro::Task<QByteArray> APIClient::sendJSONIn(RequestScope scope, QByteArray method, QString path, QJsonObject body)
{
    const LifetimeToken alive = m_lifetime.token();
    QNetworkRequest request = m_transport.makeRequest(m_transport.url(path));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");
    request.setRawHeader("Origin", m_settings.baseText().toUtf8());

    // The lookup may have to read a page, so this can suspend for a whole request. The request
    // built so far is a local of this coroutine and survives the wait.
    const QString token = co_await csrfTokenIn(scope);
    // Needed before m_transport is used again: the client or the scope may have ended during the
    // token lookup.
    ensureLive(alive, scope);
    request.setRawHeader("X-CSRF-Token", api_encoding::tokenHeader(token));
    const QByteArray json = api_encoding::jsonBody(body);

    const RawReply reply = co_await m_transport.perform(request, method, json, false, scope);
    checkReply(reply);
    if (isSuccessStatus(reply.status))
        co_return reply.body;
    // The write is not repeated with a new token. This call still fails with the 403, and it is
    // for the caller to send it again.
    if (reply.status == 403)
        m_session.invalidateToken(); // the next write looks the token up again
    throw APIError::http(reply.status, message(reply.status, path, reply.body));
}

QCoro::Task<APIClient::FormResponse> APIClient::postForm(QString path, Fields fields, bool checkAuth)
{
    return postFormIn(RequestScope(), std::move(path), std::move(fields), checkAuth);
}

// Sets no X-CSRF-Token header and looks up no token, unlike the JSON writes. Redirects and error
// statuses are returned in the FormResponse, as a form's answer may well be a redirect; with
// checkAuth false, even a 401 or a redirect to the sign-in page comes back that way.
QCoro::Task<APIClient::FormResponse> APIClient::postFormIn(RequestScope scope, QString path, Fields fields,
                                                           bool checkAuth)
{
    QNetworkRequest request = m_transport.makeRequest(m_transport.url(path));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    request.setRawHeader("Origin", m_settings.baseText().toUtf8());
    // Fully encoded, because a header value has to be plain ASCII while a path may hold other
    // characters.
    request.setRawHeader("Referer", m_transport.pathURL(path).toString(QUrl::FullyEncoded).toUtf8());

    const RawReply reply = co_await m_transport.perform(request, "POST", api_encoding::formEncode(fields), false,
                                                        scope);
    if (checkAuth)
        checkAuthentication(reply.status, reply.location);
    co_return FormResponse{reply.status, reply.location, decodeUtf8OrEmpty(reply.body)};
}

QCoro::Task<APIClient::FormResponse> APIClient::postMultipart(QString path, Fields fields, QList<MultipartFile> files)
{
    return postMultipartIn(RequestScope(), std::move(path), std::move(fields), std::move(files));
}

QCoro::Task<APIClient::FormResponse> APIClient::postMultipartIn(RequestScope scope, QString path, Fields fields,
                                                                QList<MultipartFile> files)
{
    const api_encoding::Multipart multipart = api_encoding::multipart(fields, files);

    QNetworkRequest request = m_transport.makeRequest(m_transport.url(path));
    // The content type names the boundary that separates the parts, so it has to come from the
    // same Multipart object as the body.
    request.setRawHeader("Content-Type", multipart.contentType);
    request.setRawHeader("Origin", m_settings.baseText().toUtf8());
    request.setRawHeader("Referer", m_transport.pathURL(path).toString(QUrl::FullyEncoded).toUtf8());

    const RawReply reply = co_await m_transport.perform(request, "POST", multipart.body, false, scope);
    checkAuthentication(reply.status, reply.location);
    co_return FormResponse{reply.status, reply.location, decodeUtf8OrEmpty(reply.body)};
}

QCoro::Task<QString> APIClient::deleteRequest(QString path) { return deleteRequestIn(RequestScope(), std::move(path)); }

QCoro::Task<QString> APIClient::deleteRequestIn(RequestScope scope, QString path)
{
    const LifetimeToken alive = m_lifetime.token();
    QNetworkRequest request = m_transport.makeRequest(m_transport.url(path));
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");

    const QString token = co_await csrfTokenIn(scope);
    // As in sendJSONIn: the wait for the token may have outlasted the client or the scope, and
    // m_transport is used next.
    ensureLive(alive, scope);
    request.setRawHeader("X-CSRF-Token", api_encoding::tokenHeader(token));

    const RawReply reply = co_await m_transport.perform(request, "DELETE", {}, false, scope);
    checkReply(reply);
    const QString text = decodeUtf8OrEmpty(reply.body);
    if (isSuccessStatus(reply.status))
        co_return text;
    // A 403 here leaves the cached token alone.
    throw APIError::http(reply.status, text.isEmpty() ? QStringLiteral("删除失败") : text);
}

// ---- CSRF token and cookie session

QCoro::Task<QString> APIClient::csrfToken() { return csrfTokenIn(RequestScope()); }

QCoro::Task<QString> APIClient::csrfTokenIn(RequestScope scope)
{
    // The session has no way to read pages itself, so it is given one. getTextIn throws for a lost
    // sign-in or a status outside 2xx, so an error page is never handed over as a page to search
    // for a token.
    return m_session.token(std::move(scope), [this](RequestScope pageScope, QString path) {
        return getTextIn(std::move(pageScope), std::move(path), {});
    });
}

void APIClient::invalidateCSRF() { m_session.invalidateToken(); }

QList<CookieSnapshot> APIClient::cookieSnapshot() const { return m_session.snapshot(); }

void APIClient::restoreCookies(const QList<CookieSnapshot> &snapshots) { m_session.restore(snapshots); }

void APIClient::clearSession() { m_session.clear(); }

// ---- static helpers

QString APIClient::message(int status, const QString &path, const QByteArray &body)
{
    // For a missing admin path the message names the path and the body is ignored; a 404 elsewhere
    // is described from its body like other errors.
    if (status == 404 && path.startsWith(QLatin1String("/admin/")))
        return QStringLiteral("接口不存在：") + path + QStringLiteral("\n服务端可能还没更新到最新版本");
    return APIError::extractMessage(body);
}

// Judges only the first character that is not white space: " \n[1]" passes, "<html>" does not, and
// "{oops" passes too and is left for the parser to refuse.
bool APIClient::looksLikeJSON(const QByteArray &body)
{
    // The bytes are checked where they lie, not decoded: a reply can be a whole card export, and its UTF-16 copy
    // was twice its size. Valid UTF-8 is what the strict decoder takes; it drops one byte order mark at the start.
    if (!body.isValidUtf8())
        return false;
    const char *p = body.constData();
    const char *const end = p + body.size();
    // The mark has to be skipped by hand, since U+FEFF is not white space to QChar::isSpace and
    // would end the loop below with false.
    if (end - p >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF')
        p += 3;
    // Then the white space that trimmed() removes, which is never outside the Basic Multilingual Plane.
    while (p < end) {
        const auto lead = static_cast<unsigned char>(*p);
        if (lead == '{' || lead == '[')
            return true;
        char32_t c = lead;
        int length = 1;
        if (lead >= 0xF0)
            return false;
        // Three-byte sequence: E3 80 80 gives 3 << 12 = 0x3000, the ideographic space, and p moves
        // on by 3. Reading p[1] and p[2] stays inside the body because the UTF-8 check above
        // refused sequences that are cut short.
        if (lead >= 0xE0) {
            c = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 6)
                | (static_cast<unsigned char>(p[2]) & 0x3Fu);
            length = 3;
        } else if (lead >= 0xC0) {
            // Two-byte sequence: C2 A0 gives (2 << 6) | 0x20 = 0xA0, the no-break space, which is
            // skipped as well.
            c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu);
            length = 2;
        }
        if (!QChar::isSpace(c))
            return false;
        p += length;
    }
    // Reached when the body is empty or holds nothing but white space.
    return false;
}
