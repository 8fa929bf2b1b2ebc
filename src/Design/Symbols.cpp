/*
 * Turns platform symbol names into Material Icons ligatures and loads the bundled font that draws
 * them. The font's bytes come from the resources, get their family names rewritten in memory, and
 * are registered with QFontDatabase once per process. readFontAhead() can do the reading and
 * rewriting early and leaves the bytes in a slot guarded by a mutex, which ensureFontLoaded()
 * empties; without that, ensureFontLoaded() reads the font itself. Name lookups need only the
 * static table, and ligature() adds a placeholder for names the table lacks.
 */
#include "Symbols.h"

#include "Logging.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <array>
#include <mutex>
#include <utility>

namespace {

// Platform symbol name -> Material Icons ligature. Keep one line per name, sorted by name.
const QHash<QString, QString> &symbolTable()
{
    // Built on the first call and shared from then on. Several names may give one ligature (both
    // creditcard entries do), so the table can't be read backwards. If a name were listed twice,
    // the later entry would silently win.
    static const QHash<QString, QString> table = {
        {QStringLiteral("a.circle.fill"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.down.app.fill"), QStringLiteral("system_update")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("arrow_circle_down")},
        {QStringLiteral("arrow.down.doc.fill"), QStringLiteral("file_download")},
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("arrow_circle_right")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("north_east")},
        {QStringLiteral("bag.fill"), QStringLiteral("shopping_bag")},
        {QStringLiteral("bolt.fill"), QStringLiteral("bolt")},
        {QStringLiteral("bolt.horizontal.circle.fill"), QStringLiteral("offline_bolt")},
        {QStringLiteral("checklist"), QStringLiteral("checklist")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("checkmark.magnifyingglass"), QStringLiteral("manage_search")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("verified_user")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("check_box")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("unfold_more")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("creditcard"), QStringLiteral("credit_card")},
        {QStringLiteral("creditcard.fill"), QStringLiteral("credit_card")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("find_in_page")},
        {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("sensors")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error")},
        {QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("report")},
        {QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("gpp_maybe")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("eye"), QStringLiteral("visibility")},
        {QStringLiteral("eye.slash"), QStringLiteral("visibility_off")},
        {QStringLiteral("gift.fill"), QStringLiteral("card_giftcard")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("pan_tool")},
        {QStringLiteral("hand.raised.slash.fill"), QStringLiteral("do_not_touch")},
        {QStringLiteral("info.circle"), QStringLiteral("info_outline")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info")},
        {QStringLiteral("key"), QStringLiteral("vpn_key")},
        {QStringLiteral("key.fill"), QStringLiteral("vpn_key")},
        {QStringLiteral("key.horizontal.fill"), QStringLiteral("key")},
        {QStringLiteral("key.slash.fill"), QStringLiteral("key_off")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("list_alt")},
        {QStringLiteral("lock"), QStringLiteral("lock_outline")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("lock.shield"), QStringLiteral("admin_panel_settings")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("megaphone"), QStringLiteral("campaign")},
        {QStringLiteral("megaphone.fill"), QStringLiteral("campaign")},
        {QStringLiteral("message.fill"), QStringLiteral("chat_bubble")},
        {QStringLiteral("network.slash"), QStringLiteral("cloud_off")},
        {QStringLiteral("number"), QStringLiteral("tag")},
        {QStringLiteral("number.circle.fill"), QStringLiteral("pin")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("send")},
        {QStringLiteral("pause.circle"), QStringLiteral("pause_circle_outline")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("pause_circle")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause")},
        {QStringLiteral("person.2.badge.gearshape.fill"), QStringLiteral("manage_accounts")},
        {QStringLiteral("person.2.fill"), QStringLiteral("people")},
        {QStringLiteral("person.3.sequence.fill"), QStringLiteral("groups")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("account_circle")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("play_circle")},
        {QStringLiteral("play.fill"), QStringLiteral("play_arrow")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        {QStringLiteral("qrcode"), QStringLiteral("qr_code_2")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("logout")},
        {QStringLiteral("shield"), QStringLiteral("shield")},
        {QStringLiteral("shield.lefthalf.filled"), QStringLiteral("security")},
        {QStringLiteral("shippingbox"), QStringLiteral("inventory_2")},
        {QStringLiteral("shippingbox.fill"), QStringLiteral("inventory_2")},
        {QStringLiteral("square"), QStringLiteral("check_box_outline_blank")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("download")},
        {QStringLiteral("square.and.arrow.down.fill"), QStringLiteral("download")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("edit_note")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("grid_view")},
        {QStringLiteral("text.bubble.fill"), QStringLiteral("chat")},
        {QStringLiteral("trash"), QStringLiteral("delete_outline")},
        {QStringLiteral("trash.fill"), QStringLiteral("delete")},
        {QStringLiteral("tray.full.fill"), QStringLiteral("inbox")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("auto_fix_high")},
        {QStringLiteral("waveform.path.ecg"), QStringLiteral("monitor_heart")},
        {QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral("build")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
    };
    return table;
}

const QString &placeholderLigature()
{
    static const QString p = QStringLiteral("help_outline");
    return p;
}

/// The text as a name-table string: one byte a character for the Macintosh platform (1), UTF-16BE otherwise.
QByteArray nameText(const char *latin, quint16 platform)
{
    if (platform == 1)
        return QByteArray(latin);
    // Each character gets a zero byte in front, so "Ma" becomes 00 4D 00 61. This holds for plain
    // ASCII names, which is all that the rename list contains.
    QByteArray wide;
    for (const char *c = latin; *c; ++c)
        wide.append('\0').append(*c);
    return wide;
}

} // namespace

// Finds the font's name table through the table directory, rewrites the family names in its
// strings, then refreshes that table's checksum. The font is taken by value, so the edits are made
// on this copy and the caller gets it back as the result.
QByteArray Symbols::withOwnFamily(QByteArray font)
{
    // Names of the same length replace the old ones in place, so no offset in the font moves.
    static constexpr std::array<std::pair<const char *, const char *>, 2> renames{{
        {"Material Icons", "Vantrel Glyphs"},
        {"MaterialIcons", "VantrelGlyphs"},
    }};
    // Both readers give 0 for a position outside the data, so a truncated font yields zero counts
    // and offsets instead of a read past the end. They capture the font by reference and therefore
    // see the edits made below.
    const auto u16 = [&font](qsizetype at) -> quint32 {
        return at >= 0 && at + 2 <= font.size() ? qFromBigEndian<quint16>(font.constData() + at) : 0;
    };
    const auto u32 = [&font](qsizetype at) -> quint32 {
        return at >= 0 && at + 4 <= font.size() ? qFromBigEndian<quint32>(font.constData() + at) : 0;
    };
    const quint32 tables = u16(4);
    for (quint32 i = 0; i < tables; ++i) {
        // The directory starts after a 12-byte header and has 16 bytes per table: tag, checksum,
        // offset, length. Entry 2 begins at byte 44, so its offset is read at 52 and its length at
        // 56.
        const qsizetype entry = 12 + 16 * qsizetype(i);
        if (entry + 16 > font.size() || font.mid(entry, 4) != "name")
            continue;
        const qsizetype start = u32(entry + 8);
        const qsizetype end = start + qsizetype(u32(entry + 12));
        // A name table that claims to run past the data is left alone, and the font is returned as
        // it stands.
        if (end > font.size())
            return font;
        const quint32 count = u16(start + 2);
        // String positions in the records are relative to this storage area, whose own offset
        // counts from the start of the table.
        const qsizetype strings = start + u16(start + 4);
        for (quint32 n = 0; n < count; ++n) {
            // Records follow the table's 6-byte header and take 12 bytes each: the platform at 0,
            // the string's length at 8 and its offset at 10. Record 1 thus starts 18 bytes into
            // the table.
            const qsizetype record = start + 6 + 12 * qsizetype(n);
            // Later records lie further on still, so the loop ends here. A string out of range,
            // checked below, costs only its own record, since the next one may point elsewhere.
            if (record + 12 > end)
                break;
            const quint16 platform = quint16(u16(record));
            const qsizetype at = strings + u16(record + 10);
            const qsizetype length = u16(record + 8);
            if (at + length > end)
                continue;
            // The replacement works on substrings, so a longer name keeps the rest of its text.
            // Records may share the same stored bytes; the second visit then finds no old name and
            // changes nothing.
            QByteArray text = font.mid(at, length);
            for (const auto &[from, to] : renames)
                text.replace(nameText(from, platform), nameText(to, platform));
            // The text has kept its length (14 characters for the spaced name, 13 for the joined
            // one, doubled in UTF-16), so the start, end and entry positions stay valid. A rename
            // of another length would shift everything behind it.
            font.replace(at, length, text);
        }
        // The table's checksum: the sum of its big-endian words, the last one padded with zeros.
        quint32 sum = 0;
        // The sum wraps at 32 bits. Five bytes 01 02 03 04 05 make the words 01020304 and
        // 05000000, which add up to 06020304.
        for (qsizetype at = start; at < end; at += 4) {
            quint32 word = 0;
            for (qsizetype b = 0; b < 4; ++b)
                word = (word << 8) | (at + b < end ? quint8(font.at(at + b)) : 0);
            sum += word;
        }
        // The checksum sits 4 bytes into the directory entry, right after the tag, and so outside
        // the range just summed.
        qToBigEndian<quint32>(sum, font.data() + entry + 4);
    }
    return font;
}

// Constructing the first object loads the font if nothing has called ensureFontLoaded() before;
// later objects copy the cached family name.
Symbols::Symbols(QObject *parent) : QObject(parent), m_family(ensureFontLoaded()) {}

// An unmapped name gives an empty string, which ligature() takes as its cue to fall back.
QString Symbols::ligatureFor(const QString &name) { return symbolTable().value(name); }

bool Symbols::isMapped(const QString &name) { return symbolTable().contains(name); }

QStringList Symbols::names()
{
    QStringList list = symbolTable().keys();
    // The hash hands out its keys in no fixed order, so sorting is what makes the list stable.
    list.sort();
    return list;
}

namespace {
QByteArray readBundledFont()
{
    QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    // A failed open gives an empty array, the value that both callers treat as no font read.
    return file.open(QIODevice::ReadOnly) ? Symbols::withOwnFamily(file.readAll()) : QByteArray();
}

/// The font read ahead by readFontAhead(), until ensureFontLoaded() takes it.
struct FontAhead {
    // Guards both fields below; hold it for every access to either.
    std::mutex lock;
    QByteArray data;
    // Set once and never cleared: from then on a late readFontAhead() does nothing, as nobody
    // would collect the bytes.
    bool taken = false;
};

FontAhead &fontAhead()
{
    static FontAhead ahead;
    return ahead;
}
} // namespace

void Symbols::readFontAhead()
{
    FontAhead &ahead = fontAhead();
    // The lock is held during the whole read, so an ensureFontLoaded() on another thread waits for
    // these bytes instead of reading the font a second time.
    const std::lock_guard locked(ahead.lock);
    // A repeated call finds the bytes in place and returns. After a failed read the slot is still
    // empty, so another call tries again.
    if (!ahead.taken && ahead.data.isEmpty())
        ahead.data = readBundledFont();
}

QString Symbols::ensureFontLoaded()
{
    // The lambda runs once, and its result is kept even when it fails: an empty family then stays
    // for the life of the process, with one warning and no retry.
    static const QString family = [] {
        QByteArray data;
        {
            FontAhead &ahead = fontAhead();
            const std::lock_guard locked(ahead.lock);
            ahead.taken = true;
            // Moves the bytes out, so the slot doesn't hold on to a copy of the font. The block
            // ends right after, releasing the lock before the slower reading and registering
            // below.
            data = std::exchange(ahead.data, QByteArray());
        }
        // Reached when nothing was read ahead or when that read failed.
        if (data.isEmpty())
            data = readBundledFont();
        // The database reports failure as -1, so using -1 for an empty read sends both cases to
        // the warning below.
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCWarning(lcApp, "Symbols: the bundled icon font could not be loaded");
            return QString();
        }
        // The name comes from the database, so it is the rewritten family as the font itself now
        // states it.
        return families.constFirst();
    }();
    return family;
}

QString Symbols::ligature(const QString &name) const
{
    QString lig = ligatureFor(name);
    // An empty name means no icon is wanted: it returns the empty string, with neither a warning
    // nor the placeholder.
    if (!lig.isEmpty() || name.isEmpty())
        return lig;
    // Shared by all instances so that each missing name is logged once, however often it is asked
    // for. No lock guards it, so lookups of unmapped names must stay on one thread.
    static QSet<QString> warned;
    if (!warned.contains(name)) {
        warned.insert(name);
        qCWarning(lcApp, "Symbols: no icon for \"%s\"", qPrintable(name));
    }
    return placeholderLigature();
}
