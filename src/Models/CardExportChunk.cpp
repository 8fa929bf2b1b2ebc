// One slice of the card export read in one pass straight into a chunk of packed cards, without a full parse
// first (see ChunkReader for why that is sound). It reads the shape the back end writes: a list of objects whose
// members are texts, integers that fit 64 bits, booleans or null. Anything else (a fraction, a nested value, a
// repeated field, an escaped member name, a lone surrogate, any error) makes it refuse the slice, which is then
// decoded the general way, so a slice it takes decodes to exactly what Card::fromJson gives. Texts repeated from
// card to card (status, software, units, remarks) are held once per slice.
#include "CardExportSlices.h"
#include "CardModels.h"
#include "Lenient.h"
#include "Utf8.h"

#include <QJsonValue>

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <array>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

namespace od = simdjson::ondemand;
using Field = CardStore::Field;
constexpr int kFieldCount = CardStore::kFieldCount;
constexpr int kUnknown = kFieldCount;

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

/// One member's value as read; only what its kind uses is set.
struct Scalar {
    enum Kind : quint8 { Null, Text, Integer, Boolean } kind;
    bool escaped;
    bool ascii;
    const char *text; ///< a text's bytes between the quotes, as they stand in the body
    size_t length;
    qint64 number; ///< an integer, or a boolean as 0 or 1
};

constexpr Scalar kNull{Scalar::Null, false, false, nullptr, 0, 0};

/// What one pass over a text's bytes finds; the bytes must have readable room behind them (a slice's padding).
/// Raw control characters need no look: simdjson's indexing pass refuses them.
struct TextBytes {
    bool backslash;
    bool quote;
    bool high; ///< a byte from 0x80 up
};

TextBytes textBytes(const char *p, size_t length)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time, the last block masked to the text: most texts are one or two blocks.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    unsigned q = 0, b = 0, h = 0;
    for (size_t i = 0; i < length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned keep = length - i >= 16 ? 0xffffu : (1u << (length - i)) - 1;
        q |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote))) & keep;
        b |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash))) & keep;
        h |= unsigned(_mm_movemask_epi8(v)) & keep;
    }
    return {b != 0, q != 0, h != 0};
#else
    TextBytes t{false, false, false};
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        t.backslash |= c == '\\';
        t.quote |= c == '"';
        t.high |= c >= 0x80;
    }
    return t;
#endif
}

/// Whether two texts of a padded slice have the same `length` bytes; a short one is two blocks, without a call.
bool sameBytes(const char *a, const char *b, size_t length)
{
#if defined(__SSE2__)
    if (length <= 32) {
        const auto same = [](const char *x, const char *y) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y));
            return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(u, v)));
        };
        const quint64 bits = same(a, b) | quint64(same(a + 16, b + 16)) << 16;
        const quint64 keep = (quint64(1) << length) - 1;
        return (bits & keep) == keep;
    }
#endif
    return std::memcmp(a, b, length) == 0;
}

/// The field of a member name, from its bytes after the opening quote (index into CardStore::kFields), trying
/// first the one that followed the field before it (`previous`, see m_after) in the last card: the export writes
/// every card's members in one order. Any other name is checked (no escape, no raw control character) and passed
/// over.
class Names
{
public:
    int next(const char *name, int previous)
    {
        int &after = m_after[size_t(previous)];
        const int guess = after;
        if (guess < kFieldCount && is(name, guess))
            return guess;
        for (int f = 0; f < kFieldCount; ++f) {
            if (f != guess && is(name, f)) {
                after = f;
                return f;
            }
        }
        // Stage 1 closed the name's text; its end is the first quote not escaped, and an escape gives up, as does
        // a mark that opens it (Qt's parser drops it, and the name may then be a known one).
        if (opensWithMark(name, 3))
            throw GiveUp{};
        for (const char *p = name; *p != '"'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '\\' || c < 0x20)
                throw GiveUp{};
        }
        return kUnknown;
    }

private:
    /// By the place of the field before it: 0 for the first member, f + 1 after field f (kUnknown for an unknown one).
    std::array<int, kFieldCount + 2> m_after{};

    /// Each known name with its closing quote, in a block of its own.
    struct Pattern {
        alignas(16) char bytes[16];
        unsigned mask;
    };
    static inline const std::array<Pattern, kFieldCount> kPatterns = [] {
        std::array<Pattern, kFieldCount> patterns{};
        for (int f = 0; f < kFieldCount; ++f) {
            const std::string_view known = CardStore::kFields[f].name;
            std::memcpy(patterns[size_t(f)].bytes, known.data(), known.size());
            patterns[size_t(f)].bytes[known.size()] = '"';
            patterns[size_t(f)].mask = (1u << (known.size() + 1)) - 1;
        }
        return patterns;
    }();

    static bool is(const char *name, int f)
    {
        const Pattern &known = kPatterns[size_t(f)];
#if defined(__SSE2__)
        // One block: the name lies in a padded slice.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name));
        const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(known.bytes));
        return (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, k))) & known.mask) == known.mask;
#else
        return std::memcmp(name, known.bytes, size_t(std::bit_width(known.mask))) == 0;
#endif
    }
};

/// One slice read in one pass straight into a chunk of packed cards. The pass reads (takes) every member of every
/// card and checks what it reads; with what simdjson's indexing pass has checked (UTF-8, that every text closes, where
/// each token starts) that is the whole grammar of a list of flat objects: On-Demand reports a missing comma or
/// colon, or a stray token, at the next step of the loop it is in (its loop goes on with the error, which the
/// element or member then carries), a literal or a number is read whole and must end at a structural character
/// or a blank, a text's bytes are checked here (no unescaped quote, every escape valid; raw control characters
/// the indexing pass refuses), and the list must end the slice. So a slice it takes is valid JSON, and one it
/// refuses is decoded the general way, which finds the error if there is one.
class ChunkReader
{
public:
    explicit ChunkReader(CardStore::Chunk &out) : m_out(out) {}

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

    Chunk &m_out;
    static constexpr size_t kSlots = 16;
    struct Slot {
        const char *text = nullptr;
        size_t length = 0;
        TextRef ref;
    };
    /// The last texts of each field by a cheap hash of their bytes: a status, a unit, a software name or a remark
    /// that many cards carry is held once in the slice's bytes.
    std::array<std::array<Slot, kSlots>, kFieldCount> m_shared{};
    Names m_names;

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
            s.kind = Scalar::Null;
            break;
        }
        default: throw GiveUp{};
        }
    }

    void readCard(od::object &object)
    {
        std::array<Scalar, kFieldCount> values; // only those seen are read
        quint32 seen = 0;
        int previous = 0; // see Names
        for (auto member : object) {
            check(member.error());
            // In place (the result is this loop's own): a copy of the member costs more than reading it.
            auto &field = const_cast<od::field &>(member.value_unsafe());
            const int f = m_names.next(field.key().raw(), previous);
            previous = f + 1;
            if (f == kUnknown) {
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
        for (int f = 0; f < kFieldCount; ++f) {
            const Field &field = CardStore::kFields[f];
            const Scalar &value = seen & (1u << f) ? values[size_t(f)] : kNull;
            if (field.kind == Field::Number)
                r.*field.number = integerOf(value);
            else
                r.texts[field.text] = textOf(f, value);
        }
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
                                                        : utf8AsSent(QByteArrayView(s.text, qsizetype(s.length)))));
        }
        case Scalar::Null: break;
        }
        return 0;
    }

    /// The UTF-8 of the text Card::fromJson makes of the value; equal bytes share their place.
    TextRef textOf(int field, const Scalar &s)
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
        if (slot.length == s.length && sameBytes(slot.text, s.text, s.length))
            return slot.ref;
        slot.text = s.text;
        slot.length = s.length;
        slot.ref = packed(field, s);
        return slot.ref;
    }

    TextRef packed(int field, const Scalar &s)
    {
        const bool plain = CardStore::kFields[field].kind == Field::Plain;
        if (!s.escaped) {
            if (plain) {
                // Valid UTF-8 (checked), so the text's bytes, a mark that opens it included.
                return m_out.add(s.text, s.length);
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
                                       : utf8AsSent(QByteArrayView(s.text, qsizetype(s.length)));
        return m_out.add(plain ? text : sanitizedOptionalText(text));
    }
};

} // namespace

bool cardexport::readSlice(od::parser &parser, const char *data, size_t size, size_t room, CardStore::Chunk &out)
{
    // The last slice's measure, on this thread: the slices of an export are alike, and a close estimate saves the
    // copy that giving back the room left over makes.
    thread_local size_t bytesPerCard = 160;
    thread_local size_t textPerCard = 80;
    const size_t cards = size / bytesPerCard + 1;
    out.records.reserve(cards + cards / 16);
    out.bytes.reserve((cards + cards / 16) * textPerCard);
    // Slices differ in length by a card or so: room for a little more than the usual slice keeps a parser from being
    // made again for each slice a few bytes longer than the last.
    try {
        if (parser.capacity() < size)
            check(parser.allocate(std::max(size, kSliceBytes + (size_t(64) << 10))));
        od::document doc;
        check(parser.iterate(data, size, room).get(doc));
        ChunkReader(out).read(doc);
    } catch (const GiveUp &) {
        return false;
    }
    if (!out.records.empty()) {
        bytesPerCard = std::max<size_t>(1, size / out.records.size());
        textPerCard = out.bytes.size() / out.records.size() + 1;
    }
    // Room left by the estimates goes back: a million cards keep their chunks for as long as the list is shown.
    if (out.records.capacity() - out.records.size() > out.records.size() / 4)
        out.records.shrink_to_fit();
    if (out.bytes.capacity() - out.bytes.size() > out.bytes.size() / 4)
        out.bytes.shrink_to_fit();
    // An empty slice is never valid (a list's commas stand between cards), though "[]" is.
    return !out.records.empty();
}
