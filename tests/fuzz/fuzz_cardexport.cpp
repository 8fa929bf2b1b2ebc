// The card export's reader against the general path: a bare list whose slices the fast pass all takes must decode
// to exactly the cards QJsonDocument and Card::fromJson give; whatever it takes or leaves, the reader gives what
// the client's list decoding (the general path) gives, cards or error, and never throws anything but its errors,
// wherever the pieces it is fed end (it cuts slices after every card here).
#include "FuzzSupport.h"

#include "APIClient.h"
#include "APIError.h"
#include "CardExportReader.h"
#include "CardModels.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

/// The general path over a bare list: the cards, or none where it fails. Like the client, it reads only a
/// body that looks like JSON (valid UTF-8 opening with "{" or "["): Qt's parser alone takes bad UTF-8.
std::optional<QList<Card>> qtDecode(const QByteArray &body)
{
    if (!APIClient::looksLikeJSON(body))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Card> cards;
    try {
        for (const QJsonValue &element : document.array())
            cards.append(Card::fromJson(element));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    return cards;
}

/// The general path keeps a mark that opens a value's text, which Qt's parser alone drops.
std::optional<QList<Card>> generalDecode(const QByteArray &body)
{
    return qtDecode(CardExportReader::escapeOpeningMarks(body).value_or(body));
}

const QString kPath = QStringLiteral("/admin/card/export/json");

QByteArray escapeOpeningMarks(const QByteArray &body)
{
    return CardExportReader::escapeOpeningMarks(body).value_or(body);
}

/// The client's decode of the whole body, or its error's kind and text.
struct Outcome {
    QList<Card> cards;
    int kind = -1;
    QString text;
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

Outcome asClientReads(const QByteArray &body)
{
    Outcome o;
    try {
        o.cards = APIClient::decodeJSONArrayBody<Card>(kPath, body);
    } catch (const APIError &e) {
        o.kind = int(e.kind());
        o.text = e.payload();
    }
    return o;
}

/// The client's decode of the whole body with the marks that open values kept: a body that does not parse fails
/// as it stands.
Outcome whole(const QByteArray &body)
{
    const std::optional<QByteArray> marked = CardExportReader::escapeOpeningMarks(body);
    if (!marked)
        return asClientReads(body);
    const Outcome o = asClientReads(*marked);
    if (o.kind != -1) {
        QJsonParseError error{};
        (void)QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return asClientReads(body);
    }
    return o;
}

/// The reader fed the body in pieces that end at the given offsets (and at its end).
Outcome fed(const QByteArray &body, std::initializer_list<qsizetype> ends)
{
    Outcome o;
    CardExportReader reader(kPath);
    qsizetype at = 0;
    for (const qsizetype end : ends) {
        if (end > at && end < body.size()) {
            reader.feed(QByteArrayView(body).sliced(at, end - at));
            at = end;
        }
    }
    reader.feed(QByteArrayView(body).sliced(at));
    try {
        const CardStore store = reader.finish();
        for (qsizetype i = 0; i < store.size(); ++i)
            o.cards.append(store.card(i));
    } catch (const APIError &e) {
        o.kind = int(e.kind());
        o.text = e.payload();
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<Card>> general = generalDecode(body);

    // What the card tab runs: the general path's cards for a bare list, its failure where it fails.
    const Outcome client = whole(body);
    const qsizetype n = body.size();
    FUZZ_CHECK(fed(body, {}) == client);
    // Two pieces cut at every byte of a small body; three at a few places of a larger one.
    if (n <= 256) {
        for (qsizetype k = 1; k < n; ++k)
            FUZZ_CHECK(fed(body, {k}) == client);
    } else {
        FUZZ_CHECK(fed(body, {n / 3, 2 * n / 3}) == client);
        FUZZ_CHECK(fed(body, {1, n - 1}) == client);
    }
    try {
        const QList<Card> decoded = APIClient::decodeJSONArrayBody<Card>(kPath, escapeOpeningMarks(body));
        if (general)
            FUZZ_CHECK(decoded == *general);
        else
            FUZZ_CHECK(!QJsonDocument::fromJson(body).isArray()); // only a wrapping object decodes past it
    } catch (const APIError &) {
        FUZZ_CHECK(!general.has_value());
    }
    return 0;
}
