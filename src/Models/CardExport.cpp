// The card export read straight from its bytes. A vendor's export holds every card (100,000 and more), and going
// through QJsonDocument holds the bytes, the whole parsed document and the records at once, and takes three times
// as long as the parse alone. This reader builds the records as it scans and shares the text of repeated values
// (status, software, dates) between cards. It reads only the shape the back end writes: a list of objects whose
// members are texts, integers or null. Anything else (a fraction, a boolean, a nested value, a lone surrogate, a
// repeated member, bad UTF-8, any syntax error) makes it give up, and the caller decodes the body the general way,
// so a reply it takes decodes to exactly what Card::fromJson gives.
#include "CardModels.h"
#include "Lenient.h"

#include <QJsonValue>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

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

constexpr std::array<const char *, FieldCount> kNames{
    "id",  "key",         "status",   "duration_unit", "duration_value", "unbind_count", "hwid",
    "expire_date", "first_ip", "software", "last_seen_at",   "remarks",      "banned_at",
};

/// The texts read as they stand (lenientString); the rest of the text fields are cleaned (cleanedString).
constexpr bool isPlainText(int field)
{
    return field == Key || field == Status;
}

Field fieldNamed(QByteArrayView name)
{
    for (int f = 0; f < FieldCount; ++f) {
        if (name == QByteArrayView(kNames[size_t(f)]))
            return Field(f);
    }
    return Unknown;
}

struct GiveUp
{
};

/// One member's value as read: a text (its bytes between the quotes), an integer, or null.
struct Scalar
{
    enum Kind { Null, Text, Integer } kind = Null;
    QByteArrayView raw; ///< the bytes as they stand in the body, for sharing repeated values
    bool escaped = false;
    qint64 number = 0;
};

class Reader
{
public:
    explicit Reader(QByteArrayView body) : m_p(body.data()), m_end(body.data() + body.size()) {}

    QList<Card> cards()
    {
        QList<Card> list;
        list.reserve((m_end - m_p) / 256); // about one card in that many bytes, so the list seldom moves
        skipBlanks();
        expect('[');
        skipBlanks();
        if (peek() == ']') {
            ++m_p;
        } else {
            for (;;) {
                readCard(list.emplaceBack());
                skipBlanks();
                const char c = next();
                if (c == ']')
                    break;
                if (c != ',')
                    throw GiveUp{};
                skipBlanks();
            }
        }
        skipBlanks();
        if (m_p != m_end)
            throw GiveUp{};
        return list;
    }

private:
    const char *m_p;
    const char *m_end;
    /// The last few texts read for each field and what they became: equal bytes give the same shared text, so
    /// a status, a software name or a date is held once however many cards carry it.
    static constexpr int kRemembered = 8;
    struct Remembered
    {
        std::array<QByteArrayView, kRemembered> raw{};
        std::array<QString, kRemembered> text{};
        int count = 0;
        int next = 0;
    };
    std::array<Remembered, FieldCount> m_remembered{};

    char peek() const { return m_p < m_end ? *m_p : '\0'; }
    char next()
    {
        if (m_p >= m_end)
            throw GiveUp{};
        return *m_p++;
    }
    void expect(char c)
    {
        if (next() != c)
            throw GiveUp{};
    }
    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    void readCard(Card &card)
    {
        expect('{');
        std::array<Scalar, FieldCount> values{};
        std::array<bool, FieldCount> seen{};
        skipBlanks();
        if (peek() == '}') {
            ++m_p;
        } else {
            for (;;) {
                const Field field = memberName();
                skipBlanks();
                expect(':');
                skipBlanks();
                const Scalar value = scalar(field != Unknown);
                if (field != Unknown) {
                    // Which of two equal names a JSON object keeps is not ours to guess.
                    if (seen[field])
                        throw GiveUp{};
                    seen[field] = true;
                    values[field] = value;
                } else if (value.kind == Scalar::Text) {
                    (void)decodeText(value); // still has to be valid
                }
                skipBlanks();
                const char c = next();
                if (c == '}')
                    break;
                if (c != ',')
                    throw GiveUp{};
                skipBlanks();
            }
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

    /// A member name: plain ASCII without escapes, as the back end writes its names.
    Field memberName()
    {
        expect('"');
        const char *start = m_p;
        while (m_p < m_end && *m_p != '"') {
            const auto byte = static_cast<unsigned char>(*m_p);
            if (byte < 0x20 || byte >= 0x80 || byte == '\\')
                throw GiveUp{};
            ++m_p;
        }
        const QByteArrayView name(start, m_p - start);
        expect('"');
        return fieldNamed(name);
    }

    /// A member's value; an unknown member may also be true or false, which no field here reads.
    Scalar scalar(bool known)
    {
        Scalar s;
        const char c = peek();
        if (c == '"') {
            ++m_p;
            const char *start = m_p;
            while (m_p < m_end && *m_p != '"') {
                const auto byte = static_cast<unsigned char>(*m_p);
                if (byte < 0x20)
                    throw GiveUp{};
                if (byte == '\\') {
                    s.escaped = true;
                    ++m_p; // the escaped character is checked when the text is decoded
                    if (m_p >= m_end)
                        throw GiveUp{};
                }
                ++m_p;
            }
            s.kind = Scalar::Text;
            s.raw = QByteArrayView(start, m_p - start);
            expect('"');
        } else if (literal("null")) {
            s.kind = Scalar::Null;
        } else if (!known && (literal("true") || literal("false"))) {
            s.kind = Scalar::Null;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            s.kind = Scalar::Integer;
            s.number = integerLiteral(known);
        } else {
            throw GiveUp{}; // true, false, an object, a list, or no value
        }
        return s;
    }

    bool literal(const char *word)
    {
        const auto length = qsizetype(std::strlen(word));
        if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    /// An integer as JSON writes it, small enough that a double holds it exactly; a fraction, an exponent or a
    /// leading zero gives up, and so does "-0" in a field that reads it (JSON makes it a real).
    qint64 integerLiteral(bool known)
    {
        bool negative = false;
        if (*m_p == '-') {
            negative = true;
            ++m_p;
        }
        const char *digits = m_p;
        qint64 value = 0;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            value = value * 10 + (*m_p - '0');
            ++m_p;
            if (m_p - digits > 15)
                throw GiveUp{};
        }
        const qsizetype length = m_p - digits;
        if (length == 0 || (digits[0] == '0' && (length > 1 || (negative && known))))
            throw GiveUp{};
        if (m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E'))
            throw GiveUp{};
        return negative ? -value : value;
    }

    static bool isAscii(QByteArrayView bytes)
    {
        return std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    }

    static void appendUtf8(QString &out, QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        if (isAscii(bytes)) {
            out.append(QLatin1StringView(bytes.data(), bytes.size()));
            return;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError())
            throw GiveUp{};
        out.append(decoded);
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw GiveUp{};
    }

    static char16_t hex4(const char *p, const char *end)
    {
        if (end - p < 4)
            throw GiveUp{};
        return char16_t((hexValue(p[0]) << 12) | (hexValue(p[1]) << 8) | (hexValue(p[2]) << 4) | hexValue(p[3]));
    }

    static QString decodeText(const Scalar &s)
    {
        QString out;
        if (!s.escaped) {
            if (isAscii(s.raw))
                return QString::fromLatin1(s.raw.data(), s.raw.size()); // allocated to fit
            appendUtf8(out, s.raw);
            out.squeeze();
            return out;
        }
        out.reserve(s.raw.size());
        const char *p = s.raw.data();
        const char *end = p + s.raw.size();
        const char *run = p;
        while (p < end) {
            if (*p != '\\') {
                ++p;
                continue;
            }
            appendUtf8(out, QByteArrayView(run, p - run));
            ++p;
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
        appendUtf8(out, QByteArrayView(run, end - run));
        out.squeeze();
        return out;
    }

    /// lenientInt of the value.
    static qint64 integerOf(const Scalar &s)
    {
        switch (s.kind) {
        case Scalar::Integer: return s.number;
        case Scalar::Text: return lenientInt(QJsonValue(decodeText(s)));
        case Scalar::Null: break;
        }
        return 0;
    }

    /// lenientString of the value, cleaned for the fields that read it cleaned; equal bytes share one text.
    QString textOf(Field field, const Scalar &s)
    {
        if (s.kind == Scalar::Null)
            return {};
        if (s.kind == Scalar::Integer) {
            const QString number = QString::number(s.number);
            return isPlainText(field) ? number : sanitizedOptionalText(number);
        }
        Remembered &r = m_remembered[field];
        for (int i = 0; i < r.count; ++i) {
            if (r.raw[size_t(i)] == s.raw)
                return r.text[size_t(i)];
        }
        QString text = decodeText(s);
        if (!isPlainText(field))
            text = sanitizedOptionalText(text);
        r.raw[size_t(r.next)] = s.raw;
        r.text[size_t(r.next)] = text;
        r.next = (r.next + 1) % kRemembered;
        r.count = std::min(r.count + 1, kRemembered);
        return text;
    }
};

} // namespace

std::optional<QList<Card>> Card::decodeExport(QByteArrayView body)
{
    try {
        return Reader(body).cards();
    } catch (const GiveUp &) {
        return std::nullopt;
    }
}
