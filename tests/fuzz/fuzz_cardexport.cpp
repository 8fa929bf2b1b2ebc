// The card export's own reader against the general path: a body it takes must decode to exactly the cards
// QJsonDocument and Card::fromJson give; whatever it takes or leaves, the client's list decoding gives the general
// path's cards or fails as it does, and never throws anything but its errors.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "APIError.h"
#include "CardModels.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace {

/// The general path over a bare list: the cards, or none where it fails. Like the client, it reads only a
/// body that looks like JSON (valid UTF-8 opening with "{" or "["): Qt's parser alone takes bad UTF-8.
std::optional<QList<Card>> generalDecode(const QByteArray &body)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<Card>> general = generalDecode(body);

    // The reader over a view (padded in a copy) and over a reply it owns (padded in place) agree; an owned reply
    // it reads is used up, one it leaves is left as it came.
    const std::optional<QList<Card>> fast = Card::decodeExport(QByteArrayView(body));
    QByteArray owned(body.size(), Qt::Uninitialized);
    if (size)
        std::memcpy(owned.data(), data, size);
    FUZZ_CHECK(Card::decodeExport(owned) == fast);
    FUZZ_CHECK(fast ? owned.isEmpty() : owned == body);
    if (fast) {
        FUZZ_CHECK(general.has_value());
        FUZZ_CHECK(*fast == *general);
    }

    // What the card tab runs: the general path's cards for a bare list, its failure where it fails.
    try {
        const QList<Card> decoded = APIClient::decodeJSONArrayBody<Card>(QStringLiteral("/admin/card/export/json"),
                                                                         body);
        if (general)
            FUZZ_CHECK(decoded == *general);
        else
            FUZZ_CHECK(!QJsonDocument::fromJson(body).isArray()); // only a wrapping object decodes past it
    } catch (const APIError &) {
        FUZZ_CHECK(!general.has_value());
    }
    return 0;
}
