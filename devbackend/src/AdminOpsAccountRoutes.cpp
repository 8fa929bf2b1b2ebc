// Sub-accounts of a main account: list, create with an e-mail code, switch on and off, delete; its instances.

#include "AdminOpsRoutes.h"
#include "Backend.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace devbackend {

namespace {

// Counts stored accounts whatever their active flag, so switching one off frees no place; deleting
// one does.
constexpr int kMaxSubAccounts = 3;

bool validEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return email.size() <= 100 && pattern.match(email).hasMatch();
}

// Refuses by throwing, so a handler calls it before it touches the store. It reads c.user without
// a null check and relies on the route's session access to have set it.
void requireMainAccount(const Ctx &c)
{
    if (c.user->role == Role::SubAccount)
        throw RequestError{403, QStringLiteral("子账号不能管理子账号")};
}

// The one JSON shape for listing, creating and updating. The password hash is left out and must
// stay out, since the result goes to the client.
QJsonObject subAccountJson(const Account &a)
{
    return QJsonObject{{QStringLiteral("id"), a.id},
                       {QStringLiteral("username"), a.username},
                       {QStringLiteral("email"), a.email},
                       {QStringLiteral("is_active"), a.active},
                       {QStringLiteral("permissions"), QJsonArray::fromStringList(a.permissions)},
                       {QStringLiteral("created_at"), formatDate(a.createdAt)}};
}

// A missing id, a main account and another user's sub-account all give the same 404, so the answer
// doesn't tell which ids exist. The reference points into the store's account list; don't hold it
// across an append or removal there.
Account &ownSubAccount(Ctx &c)
{
    Account *a = c.store.account(c.id());
    if (!a || a->role != Role::SubAccount || a->parentId != c.user->id)
        throw RequestError{404, QStringLiteral("子账号不存在")};
    return *a;
}

HttpResponse listSubAccounts(Ctx &c)
{
    requireMainAccount(c);
    QJsonArray list;
    for (const Account &a : c.store.accounts) {
        if (a.role == Role::SubAccount && a.parentId == c.user->id)
            list.append(subAccountJson(a));
    }
    return HttpResponse::json(200, list);
}

HttpResponse sendCode(Ctx &c)
{
    const QString email = jsonString(c.json, QStringLiteral("email"), QStringLiteral("email")).trimmed();
    const QString purpose = jsonString(c.json, QStringLiteral("purpose"), QStringLiteral("purpose"));
    if (!validEmail(email))
        throw RequestError{400, QStringLiteral("邮箱格式不正确")};
    if (purpose != QLatin1String("subaccount"))
        throw RequestError{400, QStringLiteral("不支持的验证码用途")};
    c.store.mailCodes.insert(email.toLower(),
                             MailCode{c.backend.options().mailCode, QDateTime::currentDateTimeUtc().addSecs(600)});
    return HttpResponse::ok(QStringLiteral("验证码已发送"));
}

// Every check throws before the first write, so a refused request uses up neither an account id
// nor the mail code, which can be tried again until it expires.
HttpResponse createSubAccount(Ctx &c)
{
    requireMainAccount(c);
    const QJsonObject &o = c.json;
    const QString username = jsonString(o, QStringLiteral("username"), QStringLiteral("username"));
    const QString email = jsonString(o, QStringLiteral("email"), QStringLiteral("email")).trimmed();
    const QString password = jsonString(o, QStringLiteral("password"), QStringLiteral("password"));
    const QString code = jsonString(o, QStringLiteral("code"), QStringLiteral("code")).trimmed();
    const QStringList permissions = jsonStringList(o, QStringLiteral("permissions"), QStringLiteral("permissions"));

    static const QRegularExpression namePattern(QStringLiteral("^\\S{3,32}$"));
    if (!namePattern.match(username).hasMatch())
        throw RequestError{400, QStringLiteral("用户名须为 3 到 32 个字符，且不含空白")};
    if (!validEmail(email))
        throw RequestError{400, QStringLiteral("邮箱格式不正确")};
    if (password.size() < 8 || password.size() > 128)
        throw RequestError{400, QStringLiteral("密码须为 8 到 128 位")};
    // An address without a code yields a default entry with an empty code. Testing for that first
    // keeps an empty submitted code from comparing equal to it.
    const MailCode sent = c.store.mailCodes.value(email.toLower());
    if (sent.code.isEmpty() || sent.expiresAt < QDateTime::currentDateTimeUtc()
        || !constantTimeEquals(sent.code.toUtf8(), code.toUtf8()))
        throw RequestError{400, QStringLiteral("验证码错误或已过期")};
    bool hasInstance = false;
    QStringList granted;
    for (const QString &p : permissions) {
        if (p.startsWith(QLatin1String("software_"))) {
            // The prefix software_ is 9 characters long, so software_12 leaves 12 to parse. A
            // suffix that isn't a number is refused just like an unknown instance.
            const auto id = parseDecimal(p.mid(9));
            if (!id || !c.store.instance(*id))
                throw RequestError{400, QStringLiteral("授权的实例不存在：") + p};
            hasInstance = true;
        } else if (!knownPermissions().contains(p)) {
            throw RequestError{400, QStringLiteral("未知权限：") + p};
        }
        // Repeated permissions are stored once, in the order of their first appearance.
        if (!granted.contains(p))
            granted.append(p);
    }
    if (!hasInstance)
        throw RequestError{400, QStringLiteral("至少授权一个实例")};
    int existing = 0;
    for (const Account &a : c.store.accounts) {
        if (a.role == Role::SubAccount && a.parentId == c.user->id)
            ++existing;
    }
    // With three already stored, the fourth is refused.
    if (existing >= kMaxSubAccounts)
        throw RequestError{400, QStringLiteral("每个主账号最多可创建 %1 个子代理").arg(kMaxSubAccounts)};
    // Names are compared across all accounts, not just this user's.
    if (c.store.accountByName(username))
        throw RequestError{409, QStringLiteral("用户名已存在")};

    Account a;
    a.id = c.store.nextAccountId++;
    a.username = username;
    a.passwordHash = hashPassword(password);
    a.role = Role::SubAccount;
    a.parentId = c.user->id;
    a.permissions = granted;
    a.email = email;
    a.createdAt = QDateTime::currentDateTimeUtc();
    c.store.accounts.append(a);
    // Removing the code makes it good for one account only.
    c.store.mailCodes.remove(email.toLower());
    return HttpResponse::ok(QStringLiteral("子账号创建成功"), {{QStringLiteral("data"), subAccountJson(a)}});
}

HttpResponse updateSubAccount(Ctx &c)
{
    requireMainAccount(c);
    Account &a = ownSubAccount(c);
    const auto active = jsonOptBool(c.json, QStringLiteral("is_active"), QStringLiteral("is_active"));
    // An absent field is told apart from false, which is a valid request to switch the account
    // off.
    if (!active)
        throw RequestError{400, QStringLiteral("没有可更新的字段")};
    a.active = *active;
    // Open sessions end with the switch-off; switching on again doesn't bring them back.
    if (!a.active)
        c.store.endSessionsOf(a.id);
    return HttpResponse::ok(QStringLiteral("状态已更新"), {{QStringLiteral("data"), subAccountJson(a)}});
}

HttpResponse deleteSubAccount(Ctx &c)
{
    requireMainAccount(c);
    // The id is copied because removeIf moves and destroys elements of the list that the reference
    // points into.
    const qint64 id = ownSubAccount(c).id;
    c.store.endSessionsOf(id);
    c.store.accounts.removeIf([id](const Account &a) { return a.id == id; });
    return HttpResponse::ok(QStringLiteral("子账号已删除"));
}

} // namespace

void registerAdminOpsAccountRoutes(Backend &b)
{
    // Deletion alone reports its errors as text; the other routes use JSON.
    const auto J = ErrorStyle::Json;
    const auto T = ErrorStyle::Text;
    const auto S = Access::Session;
    b.route("GET", QStringLiteral("/api/desktop/sub-accounts"), S, BodyKind::None, J, listSubAccounts);
    b.route("POST", QStringLiteral("/api/desktop/sub-accounts"), S, BodyKind::Json, J, createSubAccount);
    b.route("PUT", QStringLiteral("/api/desktop/sub-accounts/{id}"), S, BodyKind::Json, J, updateSubAccount);
    b.route("DELETE", QStringLiteral("/api/desktop/sub-accounts/{id}"), S, BodyKind::None, T, deleteSubAccount);
    b.route("GET", QStringLiteral("/api/desktop/software"), S, BodyKind::None, J, [](Ctx &c) {
        QJsonArray list;
        for (const Instance &i : c.store.instances)
            list.append(QJsonObject{{QStringLiteral("id"), i.id},
                                    {QStringLiteral("name"), i.name},
                                    {QStringLiteral("instance_id"), i.instanceId}});
        return HttpResponse::json(200, list);
    });
    b.route("POST", QStringLiteral("/auth/custom/send-code"), S, BodyKind::Json, J, sendCode);
}

} // namespace devbackend
