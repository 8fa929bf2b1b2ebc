// The card export read straight from its bytes. A vendor's export holds every card (a million at the most), and
// going through QJsonDocument holds the bytes, the whole parsed document and the records at once. This reader
// lets simdjson index and check the body (UTF-8, strings, structure) and builds the records as it walks it,
// sharing the text of repeated values (status, software, units, remarks) between cards. It reads the shape the
// back end writes: a list of objects whose members are texts, integers that fit 64 bits, booleans or null.
// Anything else (a fraction, a nested value, a repeated field, an escaped member name, a lone surrogate, any
// error) makes it give up, and the caller decodes the body the general way, so a reply it takes decodes to
// exactly what Card::fromJson gives.
#include "CardModels.h"
#include "Lenient.h"

#include <QJsonValue>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

namespace od = simdjson::ondemand;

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

template<size_t N>
bool nameIs(const char *name, const char (&known)[N])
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

/// The texts read as they stand (lenientString); the other text fields are cleaned.
constexpr bool isPlainText(int field)
{
    return field == Key || field == Status;
}

constexpr bool isNumber(int field)
{
    return field == Id || field == DurationValue || field == UnbindCount;
}

struct GiveUp
{
};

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
        out.append(QString::fromUtf8(run, backslash - run));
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
    out.append(QString::fromUtf8(run, end - run));
    out.squeeze();
    return out;
}

/// One member's value as read.
struct Scalar
{
    enum Kind : quint8 { Null, Text, Integer, Boolean } kind = Null;
    bool escaped = false;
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
    explicit Reader(const char *end) : m_end(end) {}

    QList<Card> cards(od::document &doc, size_t bodySize)
    {
        QList<Card> list;
        od::array array;
        check(doc.get_array().get(array));
        size_t read = 0;
        const char *first = nullptr;
        for (auto element : array) {
            od::object object;
            check(element.get_object().get(object));
            if (!first)
                first = currentLocation(doc);
            readCard(object, list.emplaceBack());
            // Once a few cards show how long one is, the list is made room for all of them at once.
            if (++read == 64) {
                const char *now = currentLocation(doc);
                if (first && now > first)
                    list.reserve(qsizetype(double(bodySize) / (double(now - first) / 64.0) * 1.02) + 64);
            }
        }
        // Whatever follows the list is not JSON (simdjson stops at the list's end).
        if (doc.current_location().error() == simdjson::SUCCESS)
            throw GiveUp{};
        return list;
    }

private:
    const char *m_end; ///< the end of the body
    /// The last texts read for each field and what they became, by a cheap hash of their bytes: equal bytes give
    /// the same shared text, so a status, a software name or a unit is held once however many cards carry it.
    static constexpr size_t kSlots = 16;
    struct Slot
    {
        const char *text = nullptr;
        size_t length = 0;
        QString value;
    };
    std::array<std::array<Slot, kSlots>, FieldCount> m_shared{};

    static const char *currentLocation(od::document &doc)
    {
        const char *at = nullptr;
        return doc.current_location().get(at) == simdjson::SUCCESS ? at : nullptr;
    }

    static Scalar scalar(od::value &value, bool known)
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
            s.escaped = std::memchr(s.text, '\\', s.length) != nullptr;
            if (s.escaped && !known)
                (void)unescaped(s.text, s.text + s.length); // still has to be valid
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

    void readCard(od::object &object, Card &card)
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
            if (std::memchr(name, '\\', length))
                throw GiveUp{};
            const Field f = fieldNamed(name, length);
            const Scalar value = scalar(field.value(), f != Unknown);
            if (f == Unknown)
                continue;
            // Which of two equal names a JSON object keeps is not ours to guess.
            if (seen & (1u << f))
                throw GiveUp{};
            seen |= 1u << f;
            values[size_t(f)] = value;
        }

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
        return QString::fromUtf8(s.text, qsizetype(s.length));
    }

    /// lenientInt of the value.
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
            return lenientInt(QJsonValue(decodeText(s)));
        }
        case Scalar::Null: break;
        }
        return 0;
    }

    /// lenientString of the value, cleaned for the fields that read it cleaned; equal bytes share one text.
    QString textOf(Field field, const Scalar &s)
    {
        switch (s.kind) {
        case Scalar::Null: return {};
        case Scalar::Integer: return QString::number(s.number); // digits need no cleaning
        case Scalar::Boolean: return lenientString(QJsonValue(s.number != 0));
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
            text = isPlainText(field) ? QString::fromLatin1(s.text, qsizetype(s.length)) : cleanedAscii(s.text, s.length);
        else
            text = isPlainText(field) ? decodeText(s) : cleaned(decodeText(s));
        slot.text = s.text;
        slot.length = s.length;
        slot.value = text;
        return text;
    }
};

/// Whether the whole body is well-formed JSON. On-Demand checks only what it reads: punctuation between members
/// it passes over can be wrong (`"a":"b":1p`) and still iterate. Its parser goes before the read, so the two are
/// never held at once.
bool wellFormed(const simdjson::padded_string_view &input)
{
    simdjson::dom::parser validator;
    simdjson::dom::element root;
    return validator.parse(input.data(), input.size(), false).get(root) == simdjson::SUCCESS;
}

std::optional<QList<Card>> read(const simdjson::padded_string_view &input)
{
    if (!wellFormed(input))
        return std::nullopt;
    od::parser parser;
    od::document doc;
    if (parser.iterate(input).get(doc) != simdjson::SUCCESS)
        return std::nullopt;
    try {
        return Reader(input.data() + input.size()).cards(doc, input.size());
    } catch (const GiveUp &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QList<Card>> Card::decodeExport(QByteArrayView body)
{
    const simdjson::padded_string padded(body.data(), size_t(body.size()));
    return read(padded);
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
    return read(simdjson::padded_string_view(data, size_t(size), size_t(size + padding)));
}
