// Licence cards: the list and its counts, the commands, batch generation with one-time key fetch, and the
// two-step import.

#include "Backend.h"
#include "Pages.h"
#include "Routes.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace devbackend {

namespace {

// Upper bound on the cards that one batchCreate request may make.
constexpr int kMaxBatch = 5000;
// The largest import the console sends in one go; the server's body limit fits it.
constexpr int kMaxImportLines = 100000;
// How long generated keys wait in the store to be fetched through batchKeys.
constexpr int kBatchMinutes = 10;

// These are 32 characters, without I, O, 0 and 1, which are easily misread. Keep the count a
// divisor of 256: randomKey takes a byte modulo the length, and another length would favour the
// first characters.
const QString kKeyAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

// Each of the 16 random bytes picks one character, so a key is the prefix plus 16 characters, with
// no separator added. A byte of 37 gives 37 % 32 = 5, the letter F. With the longest prefix of 16
// the key has 32 characters, well within what import accepts.
QString randomKey(const QString &prefix)
{
    const QByteArray raw = QByteArray::fromHex(randomHex(16));
    QString key = prefix;
    // A plain char may be signed, so a byte from 0x80 up could give a negative index without the
    // cast.
    for (char c : raw)
        key.append(kKeyAlphabet.at(static_cast<unsigned char>(c) % kKeyAlphabet.size()));
    return key;
}

// A missing or blank field is a 400. Text that is not a number and an id that matches no instance
// both end in the same 404, because a failed parse skips the lookup. The result refers to the
// store's own instance.
Instance &requireInstance(Ctx &c, const QString &field)
{
    const QString text = c.form.value(field).trimmed();
    if (text.isEmpty())
        throw RequestError{400, QStringLiteral("请选择实例")};
    const auto id = parseDecimal(text);
    Instance *i = id ? c.store.instance(*id) : nullptr;
    if (!i)
        throw RequestError{404, QStringLiteral("实例不存在")};
    return *i;
}

// A validated duration has one of four units. The value is 0 for "permanent" and from 1 to 100000
// for the others.
struct Duration {
    QString unit;
    qint64 value = 0;
    // Any unit other than permanent, hour and day is worded as months, which relies on
    // requireDuration having checked the unit. A unit of "day" with value 30 reads "30 天".
    [[nodiscard]] QString label() const
    {
        if (unit == QLatin1String("permanent"))
            return QStringLiteral("永久");
        const QString word = unit == QLatin1String("hour")  ? QStringLiteral("小时")
                             : unit == QLatin1String("day") ? QStringLiteral("天")
                                                            : QStringLiteral("月");
        return QStringLiteral("%1 %2").arg(value).arg(word);
    }
};

// The unit is checked before the value, because it decides whether a value is needed at all.
Duration requireDuration(const FieldMap &f)
{
    Duration d;
    d.unit = f.value(QStringLiteral("duration_unit")).trimmed();
    static const QStringList units{QStringLiteral("permanent"), QStringLiteral("hour"), QStringLiteral("day"),
                                   QStringLiteral("month")};
    if (!units.contains(d.unit))
        throw RequestError{400, QStringLiteral("有效期单位无效")};
    // A permanent card returns before duration_value is read. The import preview depends on this:
    // it writes the value 0 into its hidden field, and the range check below would refuse that on
    // confirm.
    if (d.unit == QLatin1String("permanent"))
        return d;
    const auto v = parseDecimal(f.value(QStringLiteral("duration_value")).trimmed());
    if (!v || *v < 1 || *v > 100000)
        throw RequestError{400, QStringLiteral("有效期数值须为 1 到 100000 的整数")};
    d.value = *v;
    return d;
}

// Blank text means 0, so the field may be left out. Anything else must be a whole number from 0 to
// 1000000; the error message starts with the given field name.
qint64 optionalCount(const QString &text, const QString &what)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const auto v = parseDecimal(t);
    if (!v || *v < 0 || *v > 1000000)
        throw RequestError{400, what + QStringLiteral("须为非负整数")};
    return *v;
}

// Builds the card without storing it; the caller hands it to addCard. Fields not set here, such as
// the device, the first IP and the expiry, keep the defaults of Card. The link to the instance is
// its numeric id, not its instanceId.
Card newCard(const QString &key, const Instance &inst, const Duration &d, const QString &remarks, qint64 unbindLimit)
{
    Card c;
    c.key = key;
    c.status = QStringLiteral("unused");
    c.durationUnit = d.unit;
    c.durationValue = d.value;
    c.unbindLimit = unbindLimit;
    c.softwareId = inst.id;
    c.remarks = remarks;
    c.createdAt = QDateTime::currentDateTimeUtc();
    return c;
}

/// A sub-account may run a command only with the permission of its kind: deleting, banning and
/// lifting a ban, or editing and unbinding.
void requireCommandPermission(const Ctx &c, const QString &action)
{
    // Permissions are looked up for sub-accounts alone; every other role passes.
    if (c.user->role != Role::SubAccount)
        return;
    // Banning the first IP counts as a ban. Whatever is not named here falls under card_edit, so a
    // new action in command needs a decision at this point too.
    const bool deletes = action == QLatin1String("delete");
    const bool bans = action == QLatin1String("activate") || action == QLatin1String("deactivate")
                      || action == QLatin1String("ban_first_ip");
    const QString permission = deletes ? QStringLiteral("card_delete")
                               : bans  ? QStringLiteral("card_ban")
                                       : QStringLiteral("card_edit");
    if (!c.user->permissions.contains(permission)) {
        const QString what = deletes ? QStringLiteral("删除卡密")
                             : bans  ? QStringLiteral("封禁或解封卡密")
                                     : QStringLiteral("编辑卡密");
        throw RequestError{403, QStringLiteral("没有%1的权限").arg(what)};
    }
}

// Every check that can refuse the request runs before the first card is touched, so a bad action,
// permission or value leaves all cards as they were. After that, cards that don't fit are skipped,
// and the reply tells how many were affected.
HttpResponse command(Ctx &c)
{
    const QString action = jsonString(c.json, QStringLiteral("action"), QStringLiteral("action"));
    const QStringList keyList = jsonStringList(c.json, QStringLiteral("keys"), QStringLiteral("keys"));
    const auto value = jsonOptString(c.json, QStringLiteral("value"), QStringLiteral("value"));
    static const QStringList actions{QStringLiteral("activate"),         QStringLiteral("deactivate"),
                                     QStringLiteral("delete"),           QStringLiteral("ban_first_ip"),
                                     QStringLiteral("reset_hwid"),       QStringLiteral("set_remarks"),
                                     QStringLiteral("set_unbind_limit"), QStringLiteral("set_unbind_count")};
    if (!actions.contains(action))
        throw RequestError{400, QStringLiteral("未知操作：") + action};
    requireCommandPermission(c, action);
    if (keyList.isEmpty())
        throw RequestError{400, QStringLiteral("请先选择卡密")};
    // The "set_" prefix is what marks an action as needing a value, so a new action that takes one
    // should be named alike. The test is for presence: an empty value that is present clears the
    // remarks, or counts as 0 for the two numbers.
    const bool needsValue = action.startsWith(QLatin1String("set_"));
    if (needsValue && !value)
        throw RequestError{400, QStringLiteral("缺少 value")};

    // The number is parsed once, ahead of the loop, so that a bad one cannot fail halfway through
    // the cards.
    qint64 number = 0;
    if (action == QLatin1String("set_unbind_limit"))
        number = optionalCount(*value, QStringLiteral("解绑上限"));
    else if (action == QLatin1String("set_unbind_count"))
        number = optionalCount(*value, QStringLiteral("已解绑次数"));
    else if (action == QLatin1String("set_remarks") && value->size() > 200)
        throw RequestError{400, QStringLiteral("备注不能超过 200 字")};

    // The set drops repeated keys, so a card sent twice is handled and counted once. The order in
    // which the cards are then visited is not fixed.
    const QSet<QString> keys(keyList.begin(), keyList.end());
    Store &s = c.store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int affected = 0;
    // Deletion hands the whole set to the store, which returns the count. The other actions edit
    // cards one by one through pointers.
    if (action == QLatin1String("delete")) {
        affected = s.removeCards(keys);
    } else {
        // Each continue in this loop skips the counter at the end, so unknown keys and cards that
        // the action doesn't fit are left out of affected_count.
        for (const QString &key : keys) {
            Card *card = s.cardByKey(key);
            if (!card)
                continue;
            if (action == QLatin1String("activate")) {
                // Only a banned card can be activated; for the rest there is no ban to lift.
                if (card->status != QLatin1String("banned"))
                    continue;
                // The ban overwrote the earlier status, so it is worked out again, expiry first. A
                // card past its expiry becomes expired even if a device is bound. One whose device
                // was reset still counts as used if it was ever seen, and only a card with neither
                // trace returns to unused.
                card->bannedAt = QDateTime();
                if (card->expireAt.isValid() && card->expireAt < now)
                    card->status = QStringLiteral("expired");
                else if (!card->hwid.isEmpty() || card->lastSeenAt.isValid())
                    card->status = QStringLiteral("used");
                else
                    card->status = QStringLiteral("unused");
            } else if (action == QLatin1String("deactivate")) {
                // Skipping cards that are already banned keeps the time of the first ban.
                if (card->status == QLatin1String("banned"))
                    continue;
                card->status = QStringLiteral("banned");
                card->bannedAt = now;
            } else if (action == QLatin1String("ban_first_ip")) {
                // A card with no first IP has nothing to ban. The card's own status is left alone
                // by this action.
                if (card->firstIp.isEmpty())
                    continue;
                // Two selected cards may share a first IP. The second then finds it banned
                // already, so the time is kept and only one incident is written, yet both cards
                // count as affected.
                if (!s.bannedIps.contains(card->firstIp)) {
                    s.bannedIps.insert(card->firstIp, now);
                    Incident inc;
                    inc.id = s.nextIncidentId++;
                    inc.at = now;
                    inc.reasonCode = QStringLiteral("manual_ban");
                    inc.reasonLabel = QStringLiteral("后台手动封禁");
                    inc.severity = QStringLiteral("medium");
                    inc.actionLabel = QStringLiteral("封禁 IP");
                    inc.ip = card->firstIp;
                    inc.hwid = card->hwid;
                    // The incident holds the masked key, not the full one.
                    inc.cardKey = maskKey(card->key);
                    inc.softwareName = s.instanceName(card->softwareId);
                    inc.detail = QStringLiteral("由 %1 封禁卡密首次使用的 IP").arg(c.user->username);
                    s.incidents.prepend(inc);
                }
            } else if (action == QLatin1String("reset_hwid")) {
                // A card with no device bound is not counted. Resetting clears the device only;
                // the unbind count stays as it is.
                if (card->hwid.isEmpty())
                    continue;
                card->hwid.clear();
            } else if (action == QLatin1String("set_remarks")) {
                card->remarks = *value;
            } else if (action == QLatin1String("set_unbind_limit")) {
                card->unbindLimit = number;
            } else if (action == QLatin1String("set_unbind_count")) {
                card->unbindCount = number;
            }
            ++affected;
        }
        // The cards were changed in place through pointers, so the store has to be told. Once
        // after the loop is enough for the whole selection, and nothing is sent if no card was
        // affected.
        if (affected > 0)
            s.cardsChanged();
    }
    return HttpResponse::ok(QStringLiteral("ok"),
                            {{QStringLiteral("data"), QJsonObject{{QStringLiteral("affected_count"), affected}}}});
}

// All fields are checked before the first card is made. The new keys are then filed under a random
// token, and the redirect carries that token instead of the keys; batchKeys trades it for the
// list.
HttpResponse batchCreate(Ctx &c)
{
    const Instance &inst = requireInstance(c, QStringLiteral("software_id"));
    const auto amount = parseDecimal(c.form.value(QStringLiteral("amount")).trimmed());
    if (!amount || *amount < 1 || *amount > kMaxBatch)
        throw RequestError{400, QStringLiteral("生成数量须为 1 到 %1").arg(kMaxBatch)};
    const QString prefix = c.form.value(QStringLiteral("prefix")).trimmed();
    // An empty prefix is allowed. The permitted characters are the same as in import's key
    // pattern, so generated keys can be imported again.
    static const QRegularExpression prefixPattern(QStringLiteral("^[A-Za-z0-9_-]{0,16}$"));
    if (!prefixPattern.match(prefix).hasMatch())
        throw RequestError{400, QStringLiteral("前缀只能包含字母、数字、- 和 _，最多 16 位")};
    const Duration d = requireDuration(c.form);
    const qint64 unbindLimit = optionalCount(c.form.value(QStringLiteral("unbind_limit")), QStringLiteral("解绑上限"));
    const QString remarks = c.form.value(QStringLiteral("remarks"));
    // The same limit as for set_remarks in command, so keep the two equal.
    if (remarks.size() > 200)
        throw RequestError{400, QStringLiteral("备注不能超过 200 字")};

    Batch batch;
    batch.expiresAt = QDateTime::currentDateTimeUtc().addSecs(kBatchMinutes * 60);
    for (qint64 n = 0; n < *amount; ++n) {
        QString key;
        // Each key is added to the store before the next is drawn, so this check covers the keys
        // of this batch as well as older cards.
        do {
            key = randomKey(prefix);
        } while (c.store.hasCardKey(key));
        c.store.addCard(newCard(key, inst, d, remarks, unbindLimit));
        batch.keys.append(key);
    }
    // Sixteen random bytes make a token of 32 hex digits, which needs no escaping in the redirect
    // address.
    const QByteArray token = randomHex(16);
    c.store.batches.insert(token, batch);
    return HttpResponse::redirect("/admin/card/list?batch_token=" + token);
}

// Having the token is what gives access to the keys, next to the session. A missing, unknown or
// expired token gets the same 404.
HttpResponse batchKeys(Ctx &c)
{
    const QByteArray token = c.query.value(QStringLiteral("token")).toLatin1();
    const auto it = c.store.batches.constFind(token);
    // The comparison with constEnd has to stand before it->expiresAt, since the end iterator must
    // not be read. Removing the token afterwards drops an expired batch and does nothing for an
    // unknown one.
    if (token.isEmpty() || it == c.store.batches.constEnd() || it->expiresAt < QDateTime::currentDateTimeUtc()) {
        c.store.batches.remove(token);
        throw RequestError{404, QStringLiteral("批次令牌无效或已过期")};
    }
    // Each batch's keys are handed out once.
    const QStringList keys = it->keys;
    // The keys have to be copied first, as above: removing the entry makes the iterator invalid.
    c.store.batches.remove(token);
    return HttpResponse::text(200, keys.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Preview and confirm run the same parsing and checks, and nothing is kept on the server between
// them. The preview page sends the original fields back, so a key that was added to the store in
// the meantime counts as a duplicate on confirm.
HttpResponse import(Ctx &c)
{
    const QString action = c.form.value(QStringLiteral("action"));
    if (action != QLatin1String("preview") && action != QLatin1String("confirm"))
        throw RequestError{400, QStringLiteral("action 须为 preview 或 confirm")};
    const Instance &inst = requireInstance(c, QStringLiteral("software_id"));
    const Duration d = requireDuration(c.form);
    const QString text = c.form.value(QStringLiteral("keys_text"));
    // Keys are separated by line breaks, commas or blanks, as the import form tells the vendor.
    static const QRegularExpression separators(QStringLiteral("[\\s,，]+"));
    const QStringList lines = text.split(separators, Qt::SkipEmptyParts);
    // The limit applies to the pieces as split, before invalid and repeated ones are sorted out.
    if (lines.size() > kMaxImportLines)
        throw RequestError{400, QStringLiteral("单次最多导入 %1 条").arg(kMaxImportLines)};

    static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z0-9_-]{4,64}$"));
    QStringList importable;
    QSet<QString> seen;
    ImportPreview p;
    // With none of the keys in the store, "AAAA, BBBB AAAA ab" splits into four pieces: two are
    // importable, the second AAAA is a duplicate, and "ab" is invalid for being shorter than 4
    // characters.
    for (const QString &line : lines) {
        const QString key = line.trimmed();
        if (key.isEmpty())
            continue;
        // The format is tested first, so a malformed key that occurs twice counts as invalid both
        // times, not as a duplicate.
        if (!keyPattern.match(key).hasMatch()) {
            ++p.invalid;
        } else if (seen.contains(key) || c.store.hasCardKey(key)) {
            ++p.duplicates;
        } else {
            seen.insert(key);
            importable.append(key);
        }
    }
    // With nothing left to import, both steps end here, and the two counts tell the vendor why.
    if (importable.isEmpty())
        throw RequestError{
            400, QStringLiteral("没有可导入的卡密（重复 %1 条，格式不符 %2 条）").arg(p.duplicates).arg(p.invalid)};

    if (action == QLatin1String("preview")) {
        // The page gets the full count but at most ten keys as a sample.
        p.importable = int(importable.size());
        p.sample = importable.mid(0, 10);
        p.softwareName = inst.name;
        p.durationText = d.label();
        // These fields repeat the request for the confirm step. The text goes back whole, not as
        // the filtered list, and is escaped so that its content cannot end the textarea early.
        const QStringList hidden{
            QStringLiteral("<input type=\"hidden\" name=\"software_id\" value=\"%1\">").arg(inst.id),
            QStringLiteral("<input type=\"hidden\" name=\"duration_unit\" value=\"%1\">").arg(htmlEscape(d.unit)),
            QStringLiteral("<input type=\"hidden\" name=\"duration_value\" value=\"%1\">").arg(d.value),
            QStringLiteral("<textarea hidden name=\"keys_text\">%1</textarea>").arg(htmlEscape(text)),
        };
        return HttpResponse::html(200, importPreviewPage(c.session->csrf, p, hidden));
    }
    // Imported cards get no remarks and an unbind limit of 0, as the import form has no fields for
    // them.
    for (const QString &key : importable)
        c.store.addCard(newCard(key, inst, d, QString(), 0));
    return HttpResponse::redirect("/admin/card/list?imported=" + QByteArray::number(importable.size()));
}

// The option value is the numeric id that requireInstance parses. Names are escaped because they
// go straight into the markup.
QString instanceOptions(const Store &s)
{
    QString out;
    for (const Instance &i : s.instances)
        out += QStringLiteral("<option value=\"%1\">%2</option>").arg(i.id).arg(htmlEscape(i.name));
    return out;
}

} // namespace

// The forms served by the GET routes and the POST handlers agree only through their field names,
// such as software_id and duration_unit, so rename them on both sides.
void registerCardRoutes(Backend &b)
{
    b.route("GET", QStringLiteral("/admin/card/export/json"), Access::Session, BodyKind::None, ErrorStyle::Json,
            [](Ctx &c) { return c.store.cardsExportReply(); });
    b.route("GET", QStringLiteral("/admin/card/status_counts"), Access::Session, BodyKind::None, ErrorStyle::Json,
            [](Ctx &c) {
                QJsonObject counts;
                const auto map = c.store.cardCounts();
                for (auto it = map.begin(); it != map.end(); ++it)
                    counts.insert(it.key(), it.value());
                return HttpResponse::json(200, QJsonObject{{QStringLiteral("counts"), counts}});
            });
    b.route("GET", QStringLiteral("/admin/card/instances"), Access::Session, BodyKind::None, ErrorStyle::Json,
            [](Ctx &c) {
                QJsonArray items;
                for (const Instance &i : c.store.instances)
                    items.append(QJsonObject{{QStringLiteral("id"), i.id},
                                             {QStringLiteral("name"), i.name},
                                             {QStringLiteral("instance_id"), i.instanceId}});
                return HttpResponse::json(200, QJsonObject{{QStringLiteral("items"), items}});
            });
    b.route("POST", QStringLiteral("/admin/card/command"), Access::Session, BodyKind::Json, ErrorStyle::Json, command);

    b.route("GET", QStringLiteral("/admin/card/list"), Access::Session, BodyKind::None, ErrorStyle::Html, [](Ctx &c) {
        // A status that is missing from the counts is shown as 0, because value() falls back to
        // the default.
        const auto counts = c.store.cardCounts();
        return HttpResponse::html(
            200, adminPage(QStringLiteral("卡密列表"), c.session->csrf,
                           QStringLiteral("<p>共 %1 张：未使用 %2 · 已使用 %3 · 已过期 %4 · 已封禁 %5</p>"
                                          "<p><a href=\"/admin/card/export/json\">导出 JSON</a></p>")
                               .arg(counts.value(QStringLiteral("all")))
                               .arg(counts.value(QStringLiteral("unused")))
                               .arg(counts.value(QStringLiteral("used")))
                               .arg(counts.value(QStringLiteral("expired")))
                               .arg(counts.value(QStringLiteral("banned")))));
    });
    // The options have no value attribute, so the browser sends their text. That text must
    // therefore stay one of the unit words that requireDuration knows.
    b.route("GET", QStringLiteral("/admin/card/batch_create"), Access::Session, BodyKind::None, ErrorStyle::Html,
            [](Ctx &c) {
                return HttpResponse::html(
                    200, adminPage(QStringLiteral("批量生成卡密"), c.session->csrf,
                                   QStringLiteral("<form method=\"post\"><input type=\"hidden\" name=\"csrf_token\" "
                                                  "value=\"%1\"><select name=\"software_id\">%2</select> "
                                                  "<input name=\"amount\" value=\"10\"> <input name=\"prefix\"> "
                                                  "<select name=\"duration_unit\"><option>day</option><option>month"
                                                  "</option><option>hour</option><option>permanent</option></select>"
                                                  " <input name=\"duration_value\" value=\"30\"> <input name=\""
                                                  "unbind_limit\"> <input name=\"remarks\"> <input type=\"hidden\" "
                                                  "name=\"lua_version\"><button>生成</button></form>")
                                       .arg(QString::fromLatin1(c.session->csrf), instanceOptions(c.store))));
            });
    b.route("POST", QStringLiteral("/admin/card/batch_create"), Access::Session, BodyKind::Form, ErrorStyle::Html,
            batchCreate);
    b.route("GET", QStringLiteral("/admin/card/batch_keys"), Access::Session, BodyKind::None, ErrorStyle::Text,
            batchKeys);
    // The button itself supplies action=preview, so this form can only start the first step. It
    // posts as multipart, which is why the POST route below accepts that body kind as well.
    b.route("GET", QStringLiteral("/admin/card/import"), Access::Session, BodyKind::None, ErrorStyle::Html, [](Ctx &c) {
        return HttpResponse::html(
            200,
            adminPage(QStringLiteral("导入卡密"), c.session->csrf,
                      QStringLiteral("<form method=\"post\" enctype=\"multipart/form-data\"><input type=\"hidden\" "
                                     "name=\"csrf_token\" value=\"%1\"><select name=\"software_id\">%2</select> "
                                     "<select name=\"duration_unit\"><option>day</option><option>month</option>"
                                     "<option>hour</option><option>permanent</option></select> <input name=\""
                                     "duration_value\" value=\"30\"><textarea name=\"keys_text\"></textarea>"
                                     "<button name=\"action\" value=\"preview\">预览</button></form>")
                          .arg(QString::fromLatin1(c.session->csrf), instanceOptions(c.store))));
    });
    b.route("POST", QStringLiteral("/admin/card/import"), Access::Session, BodyKind::FormOrMultipart, ErrorStyle::Html,
            import);
}

} // namespace devbackend
