/*
 * Keeps the back end's data in memory and produces the JSON export of the cards, which may be
 * large. Cards live in a vector with a hash from key to position, and changes to the vector have
 * to keep that hash in step. Each change also clears the cached export, raises a version number
 * and queues a rebuild on a worker thread. Requests that arrive before the rebuild is done wait on
 * it, and the finished bytes are cached only if the version has not moved on.
 */
#include "Store.h"

#include "Http.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace devbackend {

// Returns a pointer into the container, so edits through it change the stored account. Do not hold
// it across additions to or removals from accounts. An unknown id gives nullptr.
Account *Store::account(qint64 id)
{
    for (Account &a : accounts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

Account *Store::accountByName(const QString &username)
{
    for (Account &a : accounts) {
        if (a.username == username)
            return &a;
    }
    return nullptr;
}

// A sub-account resolves to its parent, and another role to itself. The lookup by id returns the
// stored account even when the argument is a copy; the result is nullptr if that account no longer
// exists.
Account *Store::tenantOf(const Account &a)
{
    if (a.role == Role::SubAccount)
        return account(a.parentId);
    return account(a.id);
}

Instance *Store::instance(qint64 id)
{
    for (Instance &i : instances) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

QString Store::instanceName(qint64 id) const
{
    for (const Instance &i : instances) {
        if (i.id == id)
            return i.name;
    }
    return {};
}

// The index holds positions, not pointers, because the vector may move its elements as it grows.
// For the same reason the returned pointer must not outlive the next addition or removal. An edit
// through it leaves the cached export as it was until cardsChanged() runs.
Card *Store::cardByKey(const QString &key)
{
    const auto it = m_cardIndex.constFind(key);
    if (it == m_cardIndex.constEnd())
        return nullptr;
    return &m_cards[size_t(*it)];
}

// Assigns the id itself, overwriting any the caller set. The key should be new: a duplicate would
// redirect the index to the later card while the earlier one stayed in the vector.
void Store::addCard(Card card)
{
    card.id = m_nextCardId++;
    // Must run before the move below, which may empty card.key. The size before push_back is the
    // position that the new card will get.
    m_cardIndex.insert(card.key, qsizetype(m_cards.size()));
    m_cards.push_back(std::move(card));
    cardsChanged();
}

int Store::removeCards(const QSet<QString> &keys)
{
    const size_t before = m_cards.size();
    std::erase_if(m_cards, [&](const Card &c) { return keys.contains(c.key); });
    const int removed = int(before - m_cards.size());
    // Erasing shifts the cards behind the gap, so the stored positions must be rebuilt before the
    // next lookup. If nothing matched, the cached export and its version stay valid and are left
    // alone.
    if (removed > 0) {
        reindexCards();
        cardsChanged();
    }
    return removed;
}

int Store::removeCardsOfInstance(qint64 softwareId)
{
    const size_t before = m_cards.size();
    std::erase_if(m_cards, [&](const Card &c) { return c.softwareId == softwareId; });
    const int removed = int(before - m_cards.size());
    if (removed > 0) {
        reindexCards();
        cardsChanged();
    }
    return removed;
}

void Store::reindexCards()
{
    m_cardIndex.clear();
    m_cardIndex.reserve(qsizetype(m_cards.size()));
    for (size_t i = 0; i < m_cards.size(); ++i)
        m_cardIndex.insert(m_cards[i].key, qsizetype(i));
}

// Works on UTF-8 bytes. The bytes of a multi-byte character are all 0x80 or above, so they are
// copied unchanged and only quotes, backslashes and control characters need escaping.
void appendJsonString(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (char c : utf8) {
        // char may be signed, in which case such a byte would be negative and pass for a control
        // character in the test against 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"') {
            out.append("\\\"");
        } else if (c == '\\') {
            out.append("\\\\");
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            switch (c) {
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                // Writes the two hex digits from the high and low half of the byte: 0x1b gives 1
                // and 11, hence "001b" after the "u".
                out.append("\\u00");
                out.append(hex[u >> 4]);
                out.append(hex[u & 0xf]);
            }
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

namespace {

// The name is written without escaping, so it must be a plain literal. appendDate() and
// appendInt() write their comma unconditionally and so cannot open an object.
void appendField(QByteArray &out, const char *name, const QString &value, bool first = false)
{
    if (!first)
        out.append(',');
    out.append('"').append(name).append("\":");
    appendJsonString(out, value);
}

// Needs n from 0 to 99: 7 gives "07". A larger value would produce a character that is not a
// digit.
void appendTwo(QByteArray &out, int n) { out.append(char('0' + n / 10)).append(char('0' + n % 10)); }

// "yyyy-MM-dd HH:mm:ss" in UTC, written by hand: QDateTime::toString is most of an export's cost.
void appendDate(QByteArray &out, const char *name, const QDateTime &value)
{
    out.append(",\"").append(name).append("\":");
    if (!value.isValid()) {
        out.append("null");
        return;
    }
    const QDateTime utc = value.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    const int year = d.year();
    // The code below writes the year as two pairs, 2025 as 20 and 25, which works only for 0 to
    // 9999. Other years take the slower general route.
    if (year < 0 || year > 9999) {
        appendJsonString(out, formatDate(value));
        return;
    }
    out.append('"');
    appendTwo(out, year / 100);
    appendTwo(out, year % 100);
    out.append('-');
    appendTwo(out, d.month());
    out.append('-');
    appendTwo(out, d.day());
    out.append(' ');
    appendTwo(out, t.hour());
    out.append(':');
    appendTwo(out, t.minute());
    out.append(':');
    appendTwo(out, t.second());
    out.append('"');
}

void appendInt(QByteArray &out, const char *name, qint64 value)
{
    out.append(",\"").append(name).append("\":").append(QByteArray::number(value));
}

} // namespace

// Reads nothing but its arguments, which is what allows exportBuild() to run it on another thread.
// A card whose instance is not in names gets an empty "software" text.
QByteArray serializeCards(const std::vector<Card> &cards, const QHash<qint64, QString> &names)
{
    QByteArray out;
    // An estimate of the size per card that saves repeated reallocation; a longer result still
    // fits, as the array grows.
    out.reserve(qsizetype(cards.size()) * 360 + 2);
    out.append('[');
    bool first = true;
    for (const Card &c : cards) {
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"id\":").append(QByteArray::number(c.id));
        appendField(out, "key", c.key);
        appendField(out, "status", c.status);
        appendField(out, "duration_unit", c.durationUnit);
        appendInt(out, "duration_value", c.durationValue);
        appendInt(out, "unbind_count", c.unbindCount);
        appendInt(out, "unbind_limit", c.unbindLimit);
        appendField(out, "hwid", c.hwid);
        appendDate(out, "expire_date", c.expireAt);
        appendField(out, "first_ip", c.firstIp);
        appendField(out, "software", names.value(c.softwareId));
        appendInt(out, "software_id", c.softwareId);
        appendDate(out, "last_seen_at", c.lastSeenAt);
        appendField(out, "remarks", c.remarks);
        appendDate(out, "banned_at", c.bannedAt);
        appendDate(out, "created_at", c.createdAt);
        out.append('}');
    }
    out.append(']');
    return out;
}

const QByteArray &Store::cardsJson()
{
    // Empty means "not built": even without cards the serialized form is "[]", so a valid export
    // is never empty. When it is missing, this call builds it at once on the calling thread.
    if (!m_cardsJson.isEmpty())
        return m_cardsJson;
    QHash<qint64, QString> names;
    for (const Instance &i : instances)
        names.insert(i.id, i.name);
    m_cardsJson = serializeCards(m_cards, names);
    return m_cardsJson;
}

// Has to follow each change that the export shows. The new version number marks any build already
// under way as outdated.
void Store::cardsChanged()
{
    m_cardsJson.clear();
    ++m_cardsVersion;
    // Without an application object there is no event loop to run the timer, so the export is then
    // built on demand.
    if (m_buildQueued || !QCoreApplication::instance())
        return;
    // A request may change the cards several times: one build after it, of the state it leaves.
    m_buildQueued = true;
    // The timer can fire after the store is gone. The weak pointer shows that without touching
    // this, so it must be tested first.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired())
            return;
        m_buildQueued = false;
        if (m_cardsJson.isEmpty())
            exportBuild();
    });
}

// Returns the running build for the current version, or starts one. Calls for the same state share
// a worker, while a newer state gets its own and the older one runs to its end. Needs an
// application object, as the result is delivered through its event loop.
std::shared_ptr<Store::ExportBuild> Store::exportBuild()
{
    if (m_exportBuild && m_exportBuild->version == m_cardsVersion)
        return m_exportBuild; // a build of this very state is under way
    auto build = std::make_shared<ExportBuild>();
    build->version = m_cardsVersion;
    m_exportBuild = build;

    // The snapshot shares the texts with the store; the store only ever replaces them.
    auto snapshot = std::make_shared<std::vector<Card>>(m_cards);
    auto names = std::make_shared<QHash<qint64, QString>>();
    for (const Instance &i : instances)
        names->insert(i.id, i.name);
    auto bytes = std::make_shared<QByteArray>();
    QThread *worker = QThread::create([snapshot, names, bytes] {
        *bytes = serializeCards(*snapshot, *names);
        // Releases the copied cards on the worker, so that freeing a large vector does not hold up
        // the application's thread.
        snapshot->clear();
    });
    // With the application object as context, this runs on its thread, so the members of the store
    // need no lock.
    QObject::connect(worker, &QThread::finished, QCoreApplication::instance(),
                     [this, alive = std::weak_ptr<int>(m_alive), build, bytes, worker] {
                         // Comes before the liveness test so that the thread object is freed even
                         // when the store no longer exists.
                         worker->deleteLater();
                         if (alive.expired())
                             return;
                         // A later change may have put a newer build here, which must not be
                         // dropped.
                         if (m_exportBuild == build)
                             m_exportBuild.reset();
                         // If the cards went from version 7 to 8 during the build, those waiting
                         // still receive the state of version 7, but it is not cached.
                         if (build->version == m_cardsVersion)
                             m_cardsJson = *bytes;
                         const HttpResponse ready = HttpResponse::rawJson(200, *bytes);
                         for (const auto &send : std::as_const(build->waiting))
                             send(ready);
                     });
    worker->start();
    return build;
}

HttpResponse Store::cardsExportReply()
{
    if (!m_cardsJson.isEmpty())
        return HttpResponse::rawJson(200, m_cardsJson);
    HttpResponse deferred;
    deferred.deferred = [this](std::function<void(const HttpResponse &)> done) {
        // Tested again because a build may have finished between the creation of the reply and
        // this call. Otherwise the callback joins the build and is called when the worker
        // finishes.
        if (!m_cardsJson.isEmpty()) {
            done(HttpResponse::rawJson(200, m_cardsJson));
            return;
        }
        exportBuild()->waiting.append(std::move(done));
    };
    return deferred;
}

QMap<QString, qint64> Store::cardCounts() const
{
    // The zeros make sure that the four usual states appear even when no card has them. The total
    // is stored last, under its own key, so the loop cannot add to it.
    QMap<QString, qint64> counts{{QStringLiteral("unused"), 0},
                                 {QStringLiteral("used"), 0},
                                 {QStringLiteral("expired"), 0},
                                 {QStringLiteral("banned"), 0}};
    for (const Card &c : m_cards)
        counts[c.status] += 1;
    counts[QStringLiteral("all")] = qint64(m_cards.size());
    return counts;
}

void Store::extendSubscription(Account &tenant, int days, const QString &plan)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Time still left is kept: with 5 days remaining, adding 30 gives 35 from now. An expired or
    // unset date counts from now, so a lapsed period is not charged against the new days.
    const QDateTime from = tenant.subExpiresAt.isValid() && tenant.subExpiresAt > now ? tenant.subExpiresAt : now;
    tenant.subExpiresAt = from.addDays(days);
    if (!plan.isEmpty())
        tenant.plan = plan;
    tenant.onTrial = false;
}

// Also ends the sessions of the account's direct sub-accounts, and returns how many sessions were
// removed. The ids are collected first, so one pass over the sessions is enough.
int Store::endSessionsOf(qint64 accountId)
{
    QSet<qint64> ids{accountId};
    for (const Account &a : accounts) {
        if (a.parentId == accountId)
            ids.insert(a.id);
    }
    int ended = 0;
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (ids.contains(it->accountId)) {
            // erase() gives the next valid iterator; advancing the old one after the removal would
            // be undefined.
            it = sessions.erase(it);
            ++ended;
        } else {
            ++it;
        }
    }
    return ended;
}

} // namespace devbackend
