#pragma once
// Request dispatch of the local back end: the route table, the session and CSRF gate in front of every
// route, body decoding, and the error replies. Route families register themselves (Routes.h).

#include "Crypto.h"
#include "Http.h"
#include "Options.h"
#include "Store.h"

#include <QJsonObject>
#include <functional>

namespace devbackend {

// Who may call a route.
enum class Access { Public, Session, Superadmin };

// What body a write route takes; JSON writes and deletions carry the CSRF token as a header, form and
// multipart posts as the field "csrf_token".
enum class BodyKind { None, Json, Form, Multipart, FormOrMultipart };

// How a refusal raised inside a handler is written: a {"msg"} object, the administration site's alert page,
// or plain text (deletions, whose reply text the console shows as it comes).
enum class ErrorStyle { Json, Html, Text };

// Raised by handlers and readers for a refused request; the dispatcher writes it in the route's style.
struct RequestError {
    int status;
    QString msg;
};

class Backend;

struct Ctx {
    Backend &backend;
    Store &store;
    const HttpRequest &req;
    Session *session = nullptr;
    Account *user = nullptr;
    QList<qint64> ids{}; // the numeric path segments, in order
    QJsonObject json{};
    FieldMap form{};
    FieldMap query{};

    [[nodiscard]] Account &tenant() const; // the signed-in account's main account
    [[nodiscard]] bool isSuperadmin() const { return user && user->role == Role::Superadmin; }
    [[nodiscard]] qint64 id(int index = 0) const { return ids.value(index); }
};

using Handler = std::function<HttpResponse(Ctx &)>;

class Backend
{
public:
    explicit Backend(Options options);

    HttpResponse handle(const HttpRequest &request);

    // A pattern is a path whose "{id}" segments match a decimal number.
    void route(const QByteArray &method, const QString &pattern, Access access, BodyKind body, ErrorStyle errors,
               Handler handler, bool csrf = true);

    [[nodiscard]] const Options &options() const { return m_options; }
    [[nodiscard]] const LoginKey &loginKey() const { return m_loginKey; }
    Store &store() { return m_store; }

    // Sessions
    Session *resolveSession(const HttpRequest &request);
    Session &startSession(qint64 accountId);
    [[nodiscard]] HeaderList sessionCookies(const Session &session) const;
    [[nodiscard]] static HeaderList clearedCookies();

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Access access;
        BodyKind body;
        ErrorStyle errors;
        Handler handler;
        bool csrf;
    };
    bool matches(const Route &route, const QStringList &segments, QList<qint64> *ids) const;
    HttpResponse run(const Route &route, Ctx &ctx);
    HttpResponse dispatch(const HttpRequest &request);

    Options m_options;
    Store m_store;
    LoginKey m_loginKey;
    QList<Route> m_routes;
};

[[nodiscard]] HttpResponse errorReply(ErrorStyle style, int status, const QString &msg);

// Readers of a JSON body; each raises RequestError(400) with the given field's name when the value is
// missing or of the wrong kind.
[[nodiscard]] QString jsonString(const QJsonObject &o, const QString &key, const QString &label);
[[nodiscard]] std::optional<QString> jsonOptString(const QJsonObject &o, const QString &key, const QString &label);
[[nodiscard]] bool jsonBool(const QJsonObject &o, const QString &key, const QString &label);
[[nodiscard]] std::optional<bool> jsonOptBool(const QJsonObject &o, const QString &key, const QString &label);
[[nodiscard]] qint64 jsonInt(const QJsonObject &o, const QString &key, const QString &label, qint64 min, qint64 max);
[[nodiscard]] std::optional<qint64> jsonOptInt(const QJsonObject &o, const QString &key, const QString &label,
                                               qint64 min, qint64 max);
[[nodiscard]] QStringList jsonStringList(const QJsonObject &o, const QString &key, const QString &label);
[[nodiscard]] QList<qint64> jsonIntList(const QJsonObject &o, const QString &key, const QString &label);

// A whole decimal number in a text (optional sign); none otherwise.
[[nodiscard]] std::optional<qint64> parseDecimal(const QString &text);

// A query parameter as a whole number in [min, max]; the fallback when it is absent, RequestError(400) when invalid.
[[nodiscard]] qint64 queryInt(const Ctx &c, const QString &key, qint64 fallback, qint64 min, qint64 max);

// Blanks and tabs only, not line breaks.
[[nodiscard]] QString trimBlanks(const QString &text);

[[nodiscard]] QString htmlEscape(const QString &text);

// "VT1A****9XQZ"
[[nodiscard]] QString maskKey(const QString &key);

// The role as the profile names it: "superadmin", "vendor" or "subaccount".
[[nodiscard]] QString roleWord(Role role);

// A tenant's subscription as /api/billing/status writes it.
[[nodiscard]] QJsonObject subscriptionJson(const Account &tenant);

} // namespace devbackend
