// Every record decoder, reached the way the client reaches it: the first byte picks the record, the rest is
// the reply body, read as one record (getJSON) and as a list of them (getJSONArray). Each decoded record is
// then read through all of its properties, as a screen would.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "APIError.h"
#include "Records.h"
#include "SecurityModels.h"

#include <QMetaProperty>

#include <array>

/// The client's parse of a reply body, reached through the friend it declares.
class APIClientPrivate
{
public:
    static std::optional<QJsonValue> parse(const QByteArray &body)
    {
        try {
            return APIClient::parseJSONBody(QStringLiteral("/fuzz"), body);
        } catch (const APIError &) {
            return std::nullopt;
        }
    }
};

namespace {

template<typename T> void readRecord(const T &record)
{
    if constexpr (requires { T::staticMetaObject; }) {
        const QMetaObject &meta = T::staticMetaObject;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            (void)meta.property(i).readOnGadget(&record);
    }
    if constexpr (requires { qHash(record); })
        (void)qHash(record);
}

void readRecord(const SecurityPage &page)
{
    for (const SecurityIncidentItem &item : page.items)
        readRecord(item);
}

template<typename Payload> void readRecord(const SecurityEnvelope<Payload> &envelope) { readRecord(envelope.data); }

void readRecord(const CardStatusCounts &counts)
{
    for (const CardStatus::Value status : CardStatus::allCases())
        (void)counts.count(status);
}

template<typename T> void decode(const QByteArray &body)
{
    if (const std::optional<QJsonValue> root = APIClientPrivate::parse(body)) {
        try {
            const T record = T::fromJson(*root);
            readRecord(record);
            if constexpr (std::equality_comparable<T>)
                FUZZ_CHECK(T::fromJson(*root) == record);
        } catch (const DecodingError &) {}
    }
    try {
        for (const T &record : APIClient::decodeJSONArrayBody<T>(QStringLiteral("/fuzz"), body))
            readRecord(record);
    } catch (const APIError &) {}
}

using Decoder = void (*)(const QByteArray &);
constexpr std::array<Decoder, 20> decoders{
    decode<Announcement>,
    decode<SubscriptionStatus>,
    decode<BillingPlan>,
    decode<ShopInfo>,
    decode<BillingCatalog>,
    decode<BillingOrder>,
    decode<OrdersEnvelope>,
    decode<DashboardStats>,
    decode<UnreadCount>,
    decode<AppUpdateInfo>,
    decode<Card>,
    decode<CardStatusCounts>,
    decode<Instance>,
    decode<InstanceLookupResponse>,
    decode<SecurityReasonStat>,
    decode<SecurityIncidentItem>,
    decode<SecuritySnapshot>,
    decode<SecurityPage>,
    decode<SecurityEnvelope<SecuritySnapshot>>,
    decode<SecurityEnvelope<SecurityPage>>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    decoders[data[0] % decoders.size()](fuzzBytes(data + 1, size - 1));
    return 0;
}
