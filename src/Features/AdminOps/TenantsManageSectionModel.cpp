/*
 * Keeps the full list of users the service returns, shows a filtered and capped part of it as
 * cards, and sends changes to one tenant at a time. A load ends in setUsers, which replaces the
 * list and has refilter redraw the cards; a search change goes to refilter alone, without a
 * request. The card commands turn a row into an id first, since rows shift with the filter, then
 * claim the write for that id and start a coroutine that sends it. The input texts are shared by
 * all cards.
 */
#include "TenantsManageSectionModel.h"

#include "Lenient.h"

#include <QTextBoundaryFinder>

namespace {
const QString kUsersPath = QStringLiteral("/api/desktop/users");

// The tail is appended as it is and brings its own slash: id 7 with "/reset-password" gives
// "/api/desktop/users/7/reset-password".
QString tenantPath(qint64 id, const QString &tail = QString())
{
    return kUsersPath + u'/' + QString::number(id) + tail;
}

// Counts characters as a reader sees them, so an emoji built of several code points is one.
// toNextBoundary gives -1 past the end, which stops the loop; an empty text counts 0.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

/// A quota field: blanks around it are dropped, empty means 0; otherwise only digits are a quota.
std::optional<qint64> quotaValue(const QString &text)
{
    const QString trimmed = trimmedBlanks(text);
    if (trimmed.isEmpty())
        return 0;
    const auto value = parseIntegerText(trimmed);
    // The last test looks at the text, because a "-0" read as 0 would pass the numeric one.
    if (!value || *value < 0 || trimmed.front() == u'-')
        return std::nullopt;
    return value;
}
} // namespace

TenantsManageSectionModel::TenantsManageSectionModel(QObject *parent) : OpsSearchSection({Search::Local}, parent)
{
    // Ties each busy role to the name its write is claimed under. The same strings are passed to
    // claimRowWrite, so both places must change together.
    m_tenants = showRows<OpsTenant>({{OpsTenant::AdjustingRole, QStringLiteral("adjust")},
                                     {OpsTenant::BanningRole, QStringLiteral("ban")},
                                     {OpsTenant::SavingQuotasRole, QStringLiteral("quotas")},
                                     {OpsTenant::ResettingRole, QStringLiteral("reset")}});
}

void TenantsManageSectionModel::setCustomDaysInput(const QString &text)
{
    if (m_customDays == text)
        return;
    m_customDays = text;
    Q_EMIT inputsChanged();
}

void TenantsManageSectionModel::setSwLimitInput(const QString &text)
{
    if (m_swLimit == text)
        return;
    m_swLimit = text;
    Q_EMIT inputsChanged();
}

void TenantsManageSectionModel::setCardLimitInput(const QString &text)
{
    if (m_cardLimit == text)
        return;
    m_cardLimit = text;
    Q_EMIT inputsChanged();
}

void TenantsManageSectionModel::setNewPwInput(const QString &text)
{
    if (m_newPw == text)
        return;
    m_newPw = text;
    Q_EMIT inputsChanged();
}

std::optional<qint64> TenantsManageSectionModel::editingUid() const
{
    // The open panel is a mark on its row, not a field here. toggleSettings marks one id at most,
    // so the first of the set is the one.
    const QSet<qint64> editing = m_tenants->marked(OpsTenant::EditingRole);
    return editing.isEmpty() ? std::nullopt : std::optional<qint64>(*editing.cbegin());
}

QList<OpsTenant> TenantsManageSectionModel::filtered() const
{
    const QString needle = trimmedBlanks(searchText()).toLower();
    if (needle.isEmpty())
        return m_users;
    QList<OpsTenant> matches;
    for (const OpsTenant &t : m_users) {
        // A name matches by any part, an id as a whole: "12" finds "shop12" and tenant 12, but not
        // tenant 123 by its id.
        if (t.username.toLower().contains(needle) || QString::number(t.id) == needle)
            matches.append(t);
    }
    return matches;
}

// The cap comes after the search, so a tenant beyond the first 60 can still be reached by typing.
void TenantsManageSectionModel::refilter() { m_tenants->setRows(filtered().mid(0, MaxCards)); }

void TenantsManageSectionModel::setUsers(QList<OpsTenant> users)
{
    m_users = std::move(users);
    refilter();
    Q_EMIT usersChanged();
}

void TenantsManageSectionModel::adjustBy(int row, int days)
{
    if (const auto id = m_tenants->idOf(row))
        adjustDays(*id, days);
}

void TenantsManageSectionModel::adjustCustom(int row)
{
    const auto id = m_tenants->idOf(row);
    if (!id)
        return;
    const auto days = parseIntegerText(trimmedBlanks(m_customDays));
    // Zero days are refused, but the sign is not checked: a negative number is sent as it is.
    if (!days || *days == 0) {
        showError(QStringLiteral("请输入非 0 整数天数"));
        return;
    }
    sendAdjust(claimRowWrite(u"adjust", *id), *id, *days);
}

void TenantsManageSectionModel::adjustDays(qint64 id, qint64 days)
{
    sendAdjust(claimRowWrite(u"adjust", id), id, days);
}

// The claim is not used in the body but is held by value: it lives in the coroutine's frame,
// across the wait for the reply, until the coroutine ends. The other send methods hold theirs the
// same way.
QCoro::Task<> TenantsManageSectionModel::sendAdjust([[maybe_unused]] WriteClaim claim, qint64 id, qint64 days)
{
    const WriteContext ctx = writeContext();
    QJsonObject body{{QStringLiteral("days"), days}};
    QString path = tenantPath(id, QStringLiteral("/adjust-sub-days"));
    const auto reply = co_await ctx.send(Method::Post, std::move(path), std::move(body));
    if (reply)
        toastSuccess(QStringLiteral("订阅时长已调整"));
    // The toast reports a successful write in either case; the tick belongs to this section, which
    // may be gone after the wait, so ctx.alive() is asked first.
    if (reply && ctx.alive())
        bumpLocalTick();
}

void TenantsManageSectionModel::toggleBan(int row)
{
    const auto id = m_tenants->idOf(row);
    if (!id)
        return;
    // The state is read now and passed by value, so the request and its toast agree even if a
    // reload changes the row meanwhile.
    sendBan(claimRowWrite(u"ban", *id), *id, m_tenants->at(row).isActive);
}

QCoro::Task<> TenantsManageSectionModel::sendBan([[maybe_unused]] WriteClaim claim, qint64 id, bool wasActive)
{
    const WriteContext ctx = writeContext();
    QJsonObject body{{QStringLiteral("is_active"), !wasActive}};
    if (!co_await ctx.send(Method::Patch, tenantPath(id), std::move(body)))
        co_return;
    toastSuccess(wasActive ? QStringLiteral("已封禁租户") : QStringLiteral("已解封租户"));
    if (ctx.alive())
        bumpLocalTick();
}

void TenantsManageSectionModel::toggleSettings(int row)
{
    // The panel holds writes only: a tenant without an id has none to offer.
    const auto id = m_tenants->idOf(row);
    if (!id)
        return;
    if (editingUid() == id) {
        m_tenants->setMarked(OpsTenant::EditingRole, {});
        return;
    }
    const OpsTenant t = m_tenants->at(row);
    // Fills the shared inputs with this tenant's limits and drops a password typed for another
    // one, before the mark opens the panel on them.
    m_swLimit = t.softwareLimit;
    m_cardLimit = t.dailyCardLimit;
    m_newPw.clear();
    Q_EMIT inputsChanged();
    m_tenants->setMarked(OpsTenant::EditingRole, {*id});
}

void TenantsManageSectionModel::saveQuotas(int row)
{
    const auto id = m_tenants->idOf(row);
    if (!id)
        return;
    // Both fields are checked before anything is claimed, so one bad field stops the whole save;
    // an empty one is sent as 0.
    const auto software = quotaValue(m_swLimit);
    const auto cards = quotaValue(m_cardLimit);
    if (!software || !cards) {
        showError(QStringLiteral("配额须为不小于 0 的整数"));
        return;
    }
    sendQuotas(claimRowWrite(u"quotas", *id), *id, *software, *cards);
}

QCoro::Task<> TenantsManageSectionModel::sendQuotas([[maybe_unused]] WriteClaim claim, qint64 id, qint64 software,
                                                    qint64 cards)
{
    const WriteContext ctx = writeContext();
    QJsonObject body{{QStringLiteral("software_limit"), software}, {QStringLiteral("daily_card_limit"), cards}};
    if (!co_await ctx.send(Method::Patch, tenantPath(id), std::move(body)))
        co_return;
    toastSuccess(QStringLiteral("配额已保存"));
    if (ctx.alive())
        bumpLocalTick();
}

void TenantsManageSectionModel::askReset(int row)
{
    const auto id = m_tenants->idOf(row);
    if (!id)
        return;
    if (characterCount(m_newPw) < 8) {
        showError(QStringLiteral("新密码至少 8 位"));
        return;
    }
    const QString message = QStringLiteral("确定重置租户「%1」的登录密码吗？该租户的所有在线会话将被强制下线。")
                                .arg(m_tenants->at(row).username);
    // The id and password are copied into the closure: what is sent is what was asked about, even
    // if rows or inputs change while the question is open.
    confirmation()->ask({QStringLiteral("确认重置租户密码"), message, QStringLiteral("确认重置"), true},
                        [this, id = *id, password = m_newPw] { resetPassword(id, password); });
}

void TenantsManageSectionModel::resetPassword(qint64 id, QString password)
{
    sendReset(claimRowWrite(u"reset", id), id, std::move(password));
}

QCoro::Task<> TenantsManageSectionModel::sendReset([[maybe_unused]] WriteClaim claim, qint64 id, QString password)
{
    const WriteContext ctx = writeContext();
    QJsonObject body{{QStringLiteral("password"), password}};
    QString path = tenantPath(id, QStringLiteral("/reset-password"));
    if (!co_await ctx.send(Method::Post, std::move(path), std::move(body)))
        co_return;
    toastSuccess(QStringLiteral("密码已重置并强制下线"));
    // Cleared through the setter, so inputsChanged is emitted. After a failure the typed password
    // stays for another try.
    if (ctx.alive())
        setNewPwInput(QString());
}

QCoro::Task<LoadableViewModel::Publish> TenantsManageSectionModel::fetch()
{
    QList<OpsTenant> users = readRecords<OpsTenant>(co_await loadRequests().getJSONDictionaryArray(kUsersPath));
    // mutable lets the list be moved out of the closure, which therefore holds its data for one
    // call.
    co_return [this, users = std::move(users)]() mutable { setUsers(std::move(users)); };
}

// Takes the records from an object's "items"; fetch reads a bare array and calls setUsers itself.
void TenantsManageSectionModel::publish(const QJsonObject &reply)
{
    setUsers(readRecords<OpsTenant>(objectListOrEmpty(reply, u"items")));
}
