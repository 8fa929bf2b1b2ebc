// The card export read straight from its bytes. A vendor's export holds every card (a million at the most), and
// going through QJsonDocument holds the bytes, the whole parsed document and the records at once. This reader
// lets simdjson check the body (UTF-8, strings, structure) and builds the records as it walks it, sharing the
// text of repeated values (status, software, units, remarks) between cards. It reads the shape the back end
// writes: a list of objects whose members are texts, integers that fit 64 bits, booleans or null. Anything else
// (a fraction, a nested value, a repeated field, an escaped member name, a lone surrogate, any error) makes it
// give up, and the caller decodes the body the general way, so a reply it takes decodes to exactly what
// Card::fromJson gives.
//
// The body is cut into slices of about 256 KiB at commas between cards, found by one quick scan. Each slice,
// copied with brackets around it, is a list of its own: the list is valid exactly when every slice is, and its
// cards are the slices' cards in order. So the slices are checked side by side on the pool's idle threads, and,
// once all of them passed (giving up never leaves the body changed), built side by side into their places.
//
// Memory: no index of the whole body is made, only one slice's per thread at a time, and the reply's own pages
// behind each slice go back to the system as its cards take their place. At no time are the reply, an index of
// it and all the cards held at once.
//
// The reader fed as the body arrives (CardExportReader) reads its slices with readSlice() below: one pass per
// slice, straight into a chunk of packed cards, without the full parse first (see ChunkReader for why that is
// sound).
#include "CardExportSlices.h"
#include "CardModels.h"
#include "Lenient.h"
#include "ThreadTask.h"
#include "Utf8.h"

#include <QJsonValue>

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

namespace od = simdjson::ondemand;
using cardexport::cut;
using cardexport::discard;
using cardexport::Slice;
using cardexport::SliceBuffer;

enum Field : int {
    Id,
    Key,
    Status,
    DurationUnit,
    DurationValue,
    UnbindCount,
    Hwid,
    ExpireDate,
    FirstIP,
    Software,
    LastSeenAt,
    Remarks,
    BannedAt,
    FieldCount,
    Unknown = FieldCount,
};

template<size_t N> bool nameIs(const char *name, const char (&known)[N])
{
    return std::memcmp(name, known, N - 1) == 0;
}

/// The field of a member name (its bytes between the quotes, without escapes), by its length first.
Field fieldNamed(const char *n, size_t length)
{
    switch (length) {
    case 2: return nameIs(n, "id") ? Id : Unknown;
    case 3: return nameIs(n, "key") ? Key : Unknown;
    case 4: return nameIs(n, "hwid") ? Hwid : Unknown;
    case 6: return nameIs(n, "status") ? Status : Unknown;
    case 7: return nameIs(n, "remarks") ? Remarks : Unknown;
    case 8: return nameIs(n, "software") ? Software : nameIs(n, "first_ip") ? FirstIP : Unknown;
    case 9: return nameIs(n, "banned_at") ? BannedAt : Unknown;
    case 11: return nameIs(n, "expire_date") ? ExpireDate : Unknown;
    case 12: return nameIs(n, "unbind_count") ? UnbindCount : nameIs(n, "last_seen_at") ? LastSeenAt : Unknown;
    case 13: return nameIs(n, "duration_unit") ? DurationUnit : Unknown;
    case 14: return nameIs(n, "duration_value") ? DurationValue : Unknown;
    default: return Unknown;
    }
}

/// The texts read as they stand (scalarText); the other text fields are cleaned.
constexpr bool isPlainText(int field) { return field == Key || field == Status; }

constexpr bool isNumber(int field) { return field == Id || field == DurationValue || field == UnbindCount; }

struct GiveUp {};

void check(simdjson::error_code error)
{
    if (error != simdjson::SUCCESS)
        throw GiveUp{};
}

bool isAsciiSpace(char c)
{
    // What QString::trimmed() removes among ASCII: tab, line feed, vertical tab, form feed, return, space.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isAscii(const char *p, size_t length)
{
    // Eight bytes at a time: texts are short, and most of them plain ASCII.
    quint64 high = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    for (; i < length; ++i)
        high |= quint64(static_cast<unsigned char>(p[i]));
    return (high & 0x8080808080808080ull) == 0;
}

/// Whether any byte is a control character (below 0x20), which JSON texts may not hold raw. The bytes are
/// checked as they stand, since the reader takes most texts without unescaping them.
bool hasControl(const char *p, size_t length)
{
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 highs = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        // A byte below 0x20 borrows into its high bit; bytes from 0x80 up are masked off by ~word.
        if ((word - 0x20 * ones) & ~word & highs)
            return true;
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(p[i]) < 0x20)
            return true;
    }
    return false;
}

/// Whether the bytes open with the UTF-8 of U+FEFF.
bool opensWithMark(const char *p, size_t length)
{
    return length >= 3 && p[0] == '\xef' && p[1] == '\xbb' && p[2] == '\xbf';
}

/// Whether a text's bytes between its quotes hold no unescaped quote and do not escape the closing one. The
/// token simdjson gives runs to the next structural character, so `"a"b"` comes as one token.
bool endsAtItsQuote(const char *p, size_t length)
{
    size_t i = 0;
    while (i < length) {
        if (p[i] == '\\')
            i += 2;
        else if (p[i] == '"')
            return false;
        else
            ++i;
    }
    return i == length;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw GiveUp{};
}

char16_t hex4(const char *p, const char *end)
{
    if (end - p < 4)
        throw GiveUp{};
    return char16_t((hexValue(p[0]) << 12) | (hexValue(p[1]) << 8) | (hexValue(p[2]) << 4) | hexValue(p[3]));
}

/// A text with escapes. The general parser takes lone surrogates and unknown escapes in its own way; this one
/// takes only what JSON allows and leaves the rest to it. The bytes are valid UTF-8 (simdjson checked them).
QString unescaped(const char *p, const char *end)
{
    QString out;
    out.reserve(end - p);
    const char *run = p;
    while (p < end) {
        const char *backslash = static_cast<const char *>(std::memchr(p, '\\', size_t(end - p)));
        if (!backslash)
            break;
        out.append(utf8AsSent(QByteArrayView(run, backslash - run)));
        p = backslash + 1;
        if (p >= end)
            throw GiveUp{};
        const char e = *p++;
        switch (e) {
        case '"': out.append(u'"'); break;
        case '\\': out.append(u'\\'); break;
        case '/': out.append(u'/'); break;
        case 'b': out.append(u'\b'); break;
        case 'f': out.append(u'\f'); break;
        case 'n': out.append(u'\n'); break;
        case 'r': out.append(u'\r'); break;
        case 't': out.append(u'\t'); break;
        case 'u': {
            const char16_t unit = hex4(p, end);
            p += 4;
            if (QChar::isLowSurrogate(unit))
                throw GiveUp{};
            if (QChar::isHighSurrogate(unit)) {
                if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
                    throw GiveUp{};
                const char16_t low = hex4(p + 2, end);
                if (!QChar::isLowSurrogate(low))
                    throw GiveUp{};
                p += 6;
                out.append(QChar(unit));
                out.append(QChar(low));
            } else {
                out.append(QChar(unit));
            }
            break;
        }
        default: throw GiveUp{};
        }
        run = p;
    }
    out.append(utf8AsSent(QByteArrayView(run, end - run)));
    out.squeeze();
    return out;
}

/// One member's value as read.
struct Scalar {
    enum Kind : quint8 { Null, Text, Integer, Boolean } kind = Null;
    bool escaped = false;
    bool ascii = false;
    const char *text = nullptr; ///< a text's bytes between the quotes, as they stand in the body
    size_t length = 0;
    qint64 number = 0; ///< an integer, or a boolean as 0 or 1
};

/// sanitizedOptionalText of an ASCII text without escapes, without making the text twice.
QString cleanedAscii(const char *p, size_t length)
{
    const char *begin = p;
    const char *end = p + length;
    while (begin < end && isAsciiSpace(*begin))
        ++begin;
    while (end > begin && isAsciiSpace(end[-1]))
        --end;
    const size_t n = size_t(end - begin);
    const auto lowerIs = [&](const char *word) {
        for (size_t i = 0; i < n; ++i) {
            const char c = begin[i];
            if (char(c >= 'A' && c <= 'Z' ? c + 32 : c) != word[i])
                return false;
        }
        return true;
    };
    if ((n == 1 && *begin == '-') || (n == 3 && lowerIs("nil")) || (n == 4 && (lowerIs("none") || lowerIs("null"))))
        return {};
    return QString::fromLatin1(begin, qsizetype(n));
}

/// sanitizedOptionalText of a decoded text: most texts have nothing to trim and are too long to be a placeholder.
QString cleaned(QString text)
{
    if (text.size() > 8 && !text.front().isSpace() && !text.back().isSpace())
        return text;
    return sanitizedOptionalText(text);
}

class Reader
{
public:
    /// A reader of one slice, whose bytes end at `end`.
    explicit Reader(const char *end) : m_end(end) {}

    /// The checking walk over one slice: checks every card as the building walk reads it. Gives the number of
    /// cards.
    size_t survey(od::document &doc)
    {
        od::array array;
        check(doc.get_array().get(array));
        size_t count = 0;
        for (auto element : array) {
            od::object object;
            check(element.get_object().get(object));
            readCard(object, nullptr);
            ++count;
        }
        return count;
    }

    /// The building walk over one slice that the checking walk took: its cards into out[0, room).
    void build(od::document &doc, Card *out, size_t room)
    {
        od::array array;
        check(doc.get_array().get(array));
        size_t count = 0;
        for (auto element : array) {
            if (count == room)
                throw GiveUp{};
            od::object object;
            check(element.get_object().get(object));
            readCard(object, out + count++);
        }
        if (count != room)
            throw GiveUp{};
    }

private:
    const char *m_end; ///< the end of the slice
    /// The last texts read for each field and what they became, by a cheap hash of their bytes: equal bytes give
    /// the same shared text, so a status, a software name or a unit is held once however many cards carry it.
    static constexpr size_t kSlots = 16;
    struct Slot {
        const char *text = nullptr;
        size_t length = 0;
        QString value;
    };
    std::array<std::array<Slot, kSlots>, FieldCount> m_shared{};

    /// A member's value; `checking` (the checking walk) checks what the building walk takes as checked.
    static Scalar scalar(od::value &value, bool checking)
    {
        Scalar s;
        od::json_type type;
        check(value.type().get(type));
        switch (type) {
        case od::json_type::string: {
            // The token runs from the opening quote to the next structural character.
            std::string_view token = value.raw_json_token();
            while (!token.empty() && isAsciiSpace(token.back()))
                token.remove_suffix(1);
            if (token.size() < 2 || token.front() != '"' || token.back() != '"')
                throw GiveUp{};
            s.kind = Scalar::Text;
            s.text = token.data() + 1;
            s.length = token.size() - 2;
            if (checking && (hasControl(s.text, s.length) || !endsAtItsQuote(s.text, s.length)))
                throw GiveUp{};
            s.escaped = std::memchr(s.text, '\\', s.length) != nullptr;
            if (s.escaped && checking)
                (void)unescaped(s.text, s.text + s.length); // has to be valid, read or not
            break;
        }
        case od::json_type::number: {
            int64_t number = 0;
            check(value.get_int64().get(number)); // a fraction, an exponent or a number beyond 64 bits gives up
            s.kind = Scalar::Integer;
            s.number = number;
            break;
        }
        case od::json_type::boolean: {
            bool b = false;
            check(value.get_bool().get(b));
            s.kind = Scalar::Boolean;
            s.number = b;
            break;
        }
        case od::json_type::null: {
            bool null = false;
            check(value.is_null().get(null));
            if (!null)
                throw GiveUp{};
            break;
        }
        default: throw GiveUp{}; // an object or a list
        }
        return s;
    }

    /// One card into `card`; with none, only checked.
    void readCard(od::object &object, Card *out)
    {
        std::array<Scalar, FieldCount> values{};
        quint32 seen = 0;
        for (auto member : object) {
            od::field field;
            check(std::move(member).get(field));
            // The name's bytes after its opening quote; an escaped name gives up, so the first quote ends it.
            const char *name = field.key().raw();
            const char *close = static_cast<const char *>(std::memchr(name, '"', size_t(m_end - name)));
            if (!close)
                throw GiveUp{};
            const size_t length = size_t(close - name);
            if (!out && (std::memchr(name, '\\', length) || hasControl(name, length) || opensWithMark(name, length)))
                throw GiveUp{};
            const Field f = fieldNamed(name, length);
            const Scalar value = scalar(field.value(), !out);
            if (f == Unknown)
                continue;
            // Which of two equal names a JSON object keeps is not ours to guess.
            if (seen & (1u << f))
                throw GiveUp{};
            seen |= 1u << f;
            values[size_t(f)] = value;
        }
        if (!out)
            return;

        Card &card = *out;
        card.id = integerOf(values[Id]);
        card.key = textOf(Key, values[Key]);
        card.status = textOf(Status, values[Status]);
        card.durationUnit = textOf(DurationUnit, values[DurationUnit]);
        card.durationValue = integerOf(values[DurationValue]);
        card.unbindCount = integerOf(values[UnbindCount]);
        card.hwid = textOf(Hwid, values[Hwid]);
        card.expireDate = textOf(ExpireDate, values[ExpireDate]);
        card.firstIP = textOf(FirstIP, values[FirstIP]);
        card.softwareName = textOf(Software, values[Software]);
        card.lastSeenAt = textOf(LastSeenAt, values[LastSeenAt]);
        card.remarks = textOf(Remarks, values[Remarks]);
        card.bannedAt = textOf(BannedAt, values[BannedAt]);
    }

    static QString decodeText(const Scalar &s)
    {
        if (s.escaped)
            return unescaped(s.text, s.text + s.length);
        return QString::fromUtf8(s.text, qsizetype(s.length)); // as Qt's parser reads a text without escapes
    }

    /// intFromRealText of the value.
    static qint64 integerOf(const Scalar &s)
    {
        switch (s.kind) {
        case Scalar::Integer:
        case Scalar::Boolean: return s.number;
        case Scalar::Text: {
            if (!s.escaped) {
                // Digits with an optional sign, read as parseIntegerText reads them; anything else goes through
                // the tolerant reader itself.
                if (const std::optional<qint64> whole = parseIntegerText(std::string_view(s.text, s.length)))
                    return *whole;
            }
            return intFromRealText(QJsonValue(decodeText(s)));
        }
        case Scalar::Null: break;
        }
        return 0;
    }

    /// scalarText of the value, cleaned for the fields that read it cleaned; equal bytes share one text.
    QString textOf(Field field, const Scalar &s)
    {
        switch (s.kind) {
        case Scalar::Null: return {};
        case Scalar::Integer: return QString::number(s.number); // digits need no cleaning
        case Scalar::Boolean: return scalarText(QJsonValue(s.number != 0));
        case Scalar::Text: break;
        }
        if (s.length == 0)
            return {};
        const auto *b = reinterpret_cast<const unsigned char *>(s.text);
        const size_t hash = (s.length * 31 + b[0] * 7 + b[s.length / 2] * 3 + b[s.length - 1]) % kSlots;
        Slot &slot = m_shared[size_t(field)][hash];
        if (slot.length == s.length && std::memcmp(slot.text, s.text, s.length) == 0)
            return slot.value;
        QString text;
        if (!s.escaped && isAscii(s.text, s.length))
            text = isPlainText(field) ? QString::fromLatin1(s.text, qsizetype(s.length))
                                      : cleanedAscii(s.text, s.length);
        else
            text = isPlainText(field) ? decodeText(s) : cleaned(decodeText(s));
        slot.text = s.text;
        slot.length = s.length;
        slot.value = text;
        return text;
    }
};

/// What one pass over a text's bytes finds; the bytes must have readable room behind them (a slice's padding).
struct TextBytes {
    bool control = false; ///< a byte below 0x20
    bool backslash = false;
    bool quote = false;
    bool high = false; ///< a byte from 0x80 up
};

TextBytes textBytes(const char *p, size_t length)
{
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 highs = 0x8080808080808080ull;
    // A byte equal to c gives a zero byte in word ^ (c * ones); a zero byte borrows into its high bit.
    const auto hasZero = [](quint64 v) { return (v - ones) & ~v & highs; };
    quint64 control = 0, backslash = 0, quote = 0, high = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        control |= (word - 0x20 * ones) & ~word & highs;
        backslash |= hasZero(word ^ ('\\' * ones));
        quote |= hasZero(word ^ ('"' * ones));
        high |= word & highs;
    }
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // The last bytes as one word too: the slice's padding lies behind every text, and the bytes past the text
        // become a harmless letter.
        if (i < length) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            const quint64 keep = (quint64(1) << (8 * (length - i))) - 1;
            word = (word & keep) | (0x6161616161616161ull & ~keep);
            control |= (word - 0x20 * ones) & ~word & highs;
            backslash |= hasZero(word ^ ('\\' * ones));
            quote |= hasZero(word ^ ('"' * ones));
            high |= word & highs;
            i = length;
        }
    }
    TextBytes t{control != 0, backslash != 0, quote != 0, high != 0};
    for (; i < length; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        t.control |= c < 0x20;
        t.backslash |= c == '\\';
        t.quote |= c == '"';
        t.high |= c >= 0x80;
    }
    return t;
}

/// The field of a member name, from its bytes after the opening quote: a known name is matched with its closing
/// quote; any other name is checked (no escape, no raw control character) and passed over.
Field knownName(const char *name)
{
    const auto is = [name](const char *known, size_t length) {
        return std::memcmp(name, known, length) == 0 && name[length] == '"';
    };
    switch (name[0]) {
    case 'i':
        if (is("id", 2))
            return Id;
        break;
    case 'k':
        if (is("key", 3))
            return Key;
        break;
    case 's':
        if (is("status", 6))
            return Status;
        if (is("software", 8))
            return Software;
        break;
    case 'd':
        if (is("duration_unit", 13))
            return DurationUnit;
        if (is("duration_value", 14))
            return DurationValue;
        break;
    case 'u':
        if (is("unbind_count", 12))
            return UnbindCount;
        break;
    case 'h':
        if (is("hwid", 4))
            return Hwid;
        break;
    case 'e':
        if (is("expire_date", 11))
            return ExpireDate;
        break;
    case 'f':
        if (is("first_ip", 8))
            return FirstIP;
        break;
    case 'l':
        if (is("last_seen_at", 12))
            return LastSeenAt;
        break;
    case 'r':
        if (is("remarks", 7))
            return Remarks;
        break;
    case 'b':
        if (is("banned_at", 9))
            return BannedAt;
        break;
    default: break;
    }
    // Stage 1 closed the name's text; its end is the first quote not escaped, and an escape gives up, as does a
    // mark that opens it (Qt's parser drops it, and the name may then be a known one).
    if (opensWithMark(name, 3))
        throw GiveUp{};
    const char *p = name;
    while (*p != '"') {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\' || c < 0x20)
            throw GiveUp{};
        ++p;
    }
    return Unknown;
}

/// One slice read in one pass straight into a chunk of packed cards. The pass reads (takes) every member of every
/// card and checks what it reads; with what simdjson's indexing pass has checked (UTF-8, that every text closes, where
/// each token starts) that is the whole grammar of a list of flat objects: On-Demand reports a missing comma or
/// colon, or a stray token, at the next step of the loop it is in (its loop goes on with the error, which the
/// element or member then carries), a literal or a number is read whole and must end at a structural character
/// or a blank, a text's bytes are checked here (no raw control character, no unescaped quote, every escape
/// valid), and the list must end the slice. So a slice it takes is valid JSON, and one it refuses is decoded the
/// general way, which finds the error if there is one.
class ChunkReader
{
public:
    ChunkReader(const char *end, CardStore::Chunk &out) : m_end(end), m_out(out) {}

    void read(od::document &doc)
    {
        od::array array;
        check(doc.get_array().get(array));
        for (auto element : array) {
            od::object object;
            check(element.get_object().get(object));
            readCard(object);
        }
        // Whatever follows the list's "]" (the last slice brings the body's end) must be blanks: past the last
        // token there is no location.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
            throw GiveUp{};
    }

private:
    using Chunk = CardStore::Chunk;
    using TextRef = CardStore::TextRef;

    const char *m_end;
    Chunk &m_out;
    static constexpr size_t kSlots = 16;
    struct Slot {
        const char *text = nullptr;
        size_t length = 0;
        TextRef ref;
    };
    /// The last texts of each field by a cheap hash of their bytes: a status, a unit, a software name or a remark
    /// that many cards carry is held once in the slice's bytes.
    std::array<std::array<Slot, kSlots>, FieldCount> m_shared{};

    static void scalar(od::value &value, Scalar &s)
    {
        od::json_type type;
        check(value.type().get(type));
        switch (type) {
        case od::json_type::string: {
            std::string_view token = value.raw_json_token();
            while (!token.empty() && isAsciiSpace(token.back()))
                token.remove_suffix(1);
            if (token.size() < 2 || token.front() != '"' || token.back() != '"')
                throw GiveUp{};
            s.kind = Scalar::Text;
            s.text = token.data() + 1;
            s.length = token.size() - 2;
            // Taken, so the loop's next step is not a skip: On-Demand skips a value left unread leniently (a text
            // followed by ":" passes for a member name).
            od::raw_json_string raw;
            check(value.get_raw_json_string().get(raw));
            const TextBytes bytes = textBytes(s.text, s.length);
            if (bytes.control)
                throw GiveUp{};
            s.escaped = bytes.backslash;
            s.ascii = !bytes.high;
            if (s.escaped) {
                if (!endsAtItsQuote(s.text, s.length))
                    throw GiveUp{};
                (void)unescaped(s.text, s.text + s.length); // has to be valid, read or not
            } else if (bytes.quote) {
                throw GiveUp{};
            }
            break;
        }
        case od::json_type::number: {
            int64_t number = 0;
            check(value.get_int64().get(number));
            s.kind = Scalar::Integer;
            s.number = number;
            break;
        }
        case od::json_type::boolean: {
            bool b = false;
            check(value.get_bool().get(b));
            s.kind = Scalar::Boolean;
            s.number = b;
            break;
        }
        case od::json_type::null: {
            bool null = false;
            check(value.is_null().get(null));
            if (!null)
                throw GiveUp{};
            break;
        }
        default: throw GiveUp{};
        }
    }

    void readCard(od::object &object)
    {
        std::array<Scalar, FieldCount> values{};
        quint32 seen = 0;
        for (auto member : object) {
            check(member.error());
            // In place (the result is this loop's own): a copy of the member costs more than reading it.
            auto &field = const_cast<od::field &>(member.value_unsafe());
            const Field f = knownName(field.key().raw());
            if (f == Unknown) {
                Scalar passedOver;
                scalar(field.value(), passedOver); // read all the same: it has to be valid
                continue;
            }
            // Which of two equal names a JSON object keeps is not ours to guess.
            if (seen & (1u << f))
                throw GiveUp{};
            seen |= 1u << f;
            scalar(field.value(), values[size_t(f)]);
        }
        CardStore::Record &r = m_out.records.emplace_back();
        r.id = integerOf(values[Id]);
        r.durationValue = integerOf(values[DurationValue]);
        r.unbindCount = integerOf(values[UnbindCount]);
        r.texts[CardStore::Key] = textOf(Key, values[Key]);
        r.texts[CardStore::Status] = textOf(Status, values[Status]);
        r.texts[CardStore::DurationUnit] = textOf(DurationUnit, values[DurationUnit]);
        r.texts[CardStore::Hwid] = textOf(Hwid, values[Hwid]);
        r.texts[CardStore::ExpireDate] = textOf(ExpireDate, values[ExpireDate]);
        r.texts[CardStore::FirstIP] = textOf(FirstIP, values[FirstIP]);
        r.texts[CardStore::Software] = textOf(Software, values[Software]);
        r.texts[CardStore::LastSeenAt] = textOf(LastSeenAt, values[LastSeenAt]);
        r.texts[CardStore::Remarks] = textOf(Remarks, values[Remarks]);
        r.texts[CardStore::BannedAt] = textOf(BannedAt, values[BannedAt]);
    }

    static qint64 integerOf(const Scalar &s)
    {
        switch (s.kind) {
        case Scalar::Integer:
        case Scalar::Boolean: return s.number;
        case Scalar::Text: {
            if (!s.escaped) {
                if (const std::optional<qint64> whole = parseIntegerText(std::string_view(s.text, s.length)))
                    return *whole;
            }
            return intFromRealText(QJsonValue(s.escaped ? unescaped(s.text, s.text + s.length)
                                                        : QString::fromUtf8(s.text, qsizetype(s.length))));
        }
        case Scalar::Null: break;
        }
        return 0;
    }

    /// The UTF-8 of the text Card::fromJson makes of the value; equal bytes share their place.
    TextRef textOf(Field field, const Scalar &s)
    {
        switch (s.kind) {
        case Scalar::Null: return {};
        case Scalar::Integer: {
            char digits[24];
            const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, s.number);
            Q_UNUSED(ec);
            return m_out.add(digits, size_t(end - digits));
        }
        case Scalar::Boolean: return m_out.add(scalarText(QJsonValue(s.number != 0)));
        case Scalar::Text: break;
        }
        if (s.length == 0)
            return {};
        const auto *b = reinterpret_cast<const unsigned char *>(s.text);
        const size_t hash = (s.length * 31 + b[0] * 7 + b[s.length / 2] * 3 + b[s.length - 1]) % kSlots;
        Slot &slot = m_shared[size_t(field)][hash];
        if (slot.length == s.length && std::memcmp(slot.text, s.text, s.length) == 0)
            return slot.ref;
        slot.text = s.text;
        slot.length = s.length;
        slot.ref = packed(field, s);
        return slot.ref;
    }

    TextRef packed(Field field, const Scalar &s)
    {
        const bool plain = isPlainText(field);
        if (!s.escaped) {
            if (plain) {
                // Valid UTF-8 (checked), so the text's bytes, but for the one mark that opens it: Qt's parser
                // reads a text without escapes as QString::fromUtf8 does, which drops it.
                const size_t mark = opensWithMark(s.text, s.length) ? 3 : 0;
                return m_out.add(s.text + mark, s.length - mark);
            }
            if (s.ascii) {
                const char *begin = s.text;
                const char *end = s.text + s.length;
                while (begin < end && isAsciiSpace(*begin))
                    ++begin;
                while (end > begin && isAsciiSpace(end[-1]))
                    --end;
                const size_t n = size_t(end - begin);
                const auto lowerIs = [&](const char *word) {
                    for (size_t i = 0; i < n; ++i) {
                        const char c = begin[i];
                        if (char(c >= 'A' && c <= 'Z' ? c + 32 : c) != word[i])
                            return false;
                    }
                    return true;
                };
                if ((n == 1 && *begin == '-') || (n == 3 && lowerIs("nil"))
                    || (n == 4 && (lowerIs("none") || lowerIs("null"))))
                    return {};
                return m_out.add(begin, n);
            }
            // Nothing to trim at ASCII ends that are not blank, and a text too long to lower-case into a placeholder
            // is kept as it stands.
            const char first = s.text[0];
            const char last = s.text[s.length - 1];
            if (s.length > 16 && quint8(first) < 0x80 && quint8(last) < 0x80 && !isAsciiSpace(first)
                && !isAsciiSpace(last))
                return m_out.add(s.text, s.length);
        }
        const QString text = s.escaped ? unescaped(s.text, s.text + s.length)
                                       : QString::fromUtf8(s.text, qsizetype(s.length));
        return m_out.add(plain ? text : sanitizedOptionalText(text));
    }
};

/// Reads the body; with `owner`, the body's pages are handed back as the cards are built, and a body that was
/// read is left empty (one the reader gives up on is left as it came).
std::optional<QList<Card>> read(const simdjson::padded_string_view &input, QByteArray *owner)
{
    const char *const begin = input.data();
    const char *const end = begin + input.size();
    const std::optional<std::vector<Slice>> cutUp = cut(begin, end);
    if (!cutUp)
        return std::nullopt;
    const std::vector<Slice> &slices = *cutUp;
    if (slices.empty()) {
        if (owner)
            *owner = QByteArray();
        return QList<Card>();
    }
    size_t longest = 0;
    for (const Slice &slice : slices)
        longest = std::max(longest, size_t(slice.to - slice.from));
    const int helpers = memoryBoundHelpers();

    // First every slice is checked, each by a full parse (On-Demand checks only what it reads, and its loops end
    // quietly at a missing comma or a stray colon) and by the walk that builds, which counts its cards.
    std::vector<size_t> counts(slices.size(), 0);
    try {
        shareOnPool(slices.size(), helpers, [&](const auto &take) {
            SliceBuffer buffer(longest);
            simdjson::dom::parser validator(buffer.room());
            od::parser parser;
            while (const std::optional<size_t> i = take()) {
                const size_t size = buffer.fill(slices[*i]);
                simdjson::dom::element root;
                check(validator.parse(buffer.data(), size, false).get(root));
                od::document doc;
                check(parser.iterate(buffer.data(), size, buffer.room()).get(doc));
                counts[*i] = Reader(buffer.data() + size).survey(doc);
            }
        });
    } catch (const GiveUp &) {
        return std::nullopt;
    }

    std::vector<size_t> offsets(slices.size(), 0);
    size_t total = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        offsets[i] = total;
        total += counts[i];
    }
    QList<Card> list(static_cast<qsizetype>(total));
    Card *const cards = list.data();
    try {
        shareOnPool(slices.size(), helpers, [&](const auto &take) {
            SliceBuffer buffer(longest);
            od::parser parser;
            while (const std::optional<size_t> i = take()) {
                const Slice &slice = slices[*i];
                const size_t size = buffer.fill(slice);
                if (owner)
                    discard(slice.from, slice.to); // only pages wholly inside the slice: no other slice reads them
                od::document doc;
                check(parser.iterate(buffer.data(), size, buffer.room()).get(doc));
                Reader(buffer.data() + size).build(doc, cards + offsets[*i], counts[*i]);
            }
        });
    } catch (const GiveUp &) {
        // Every slice passed its check, so this does not happen; the body may be partly handed back by now.
        if (owner)
            *owner = QByteArray();
        return std::nullopt;
    }
    if (owner)
        *owner = QByteArray();
    return list;
}

} // namespace

bool cardexport::readSlice(od::parser &parser, const char *data, size_t size, size_t room, CardStore::Chunk &out)
{
    out.records.reserve(size / 160 + 1);
    out.bytes.reserve(size / 2);
    // Slices differ in length by a card or so: room for a little more than the usual slice keeps a parser from being
    // made again for each slice a few bytes longer than the last.
    try {
        if (parser.capacity() < size)
            check(parser.allocate(std::max(size, kSliceBytes + (size_t(64) << 10))));
        od::document doc;
        check(parser.iterate(data, size, room).get(doc));
        ChunkReader(data + size, out).read(doc);
    } catch (const GiveUp &) {
        return false;
    }
    // Room left by the estimates goes back: a million cards keep their chunks for as long as the list is shown.
    if (out.records.capacity() - out.records.size() > out.records.size() / 4)
        out.records.shrink_to_fit();
    if (out.bytes.capacity() - out.bytes.size() > out.bytes.size() / 4)
        out.bytes.shrink_to_fit();
    // An empty slice is never valid (a list's commas stand between cards), though "[]" is.
    return !out.records.empty();
}

std::optional<QList<Card>> Card::decodeExport(QByteArrayView body)
{
    const simdjson::padded_string padded(body.data(), size_t(body.size()));
    return read(padded, nullptr);
}

std::optional<QList<Card>> Card::decodeExport(QByteArray &body)
{
    // simdjson reads a little past the end. A reply moved in here is not shared, so making room grows it where it
    // lies (a large block is remapped, not copied) instead of copying the whole export; a shared one is copied
    // once, with the room, as writing into it would copy it anyway.
    // capacity() also counts room before the data (after a prepend or an insert), so the room after it is made
    // by growing the array and shrinking it back, which keeps the allocation.
    const qsizetype size = body.size();
    const qsizetype padding = qsizetype(simdjson::SIMDJSON_PADDING);
    body.resize(size + padding);
    body.resize(size);
    char *data = body.data();
    std::memset(data + size, 0, size_t(padding));
    return read(simdjson::padded_string_view(data, size_t(size), size_t(size + padding)), &body);
}
