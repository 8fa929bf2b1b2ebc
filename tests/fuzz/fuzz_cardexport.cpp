// The card export's own reader against the general path: a body it takes must decode to exactly the cards
// QJsonDocument and Card::fromJson give, and the client's list decoding never throws anything but its errors.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "APIError.h"
#include "CardModels.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QList<Card>> fast = Card::decodeExport(body)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isArray());
        QList<Card> general;
        try {
            for (const QJsonValue &element : document.array())
                general.append(Card::fromJson(element));
        } catch (const DecodingError &) {
            FUZZ_CHECK(false);
        }
        FUZZ_CHECK(*fast == general);
    }
    try {
        (void)APIClient::decodeJSONArrayBody<Card>(QStringLiteral("/admin/card/export/json"), body);
    } catch (const APIError &) {
    }
    return 0;
}
