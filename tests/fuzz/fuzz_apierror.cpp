// The message of a failed reply: a JSON object's message fields, else the page's readable text.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "APIError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    const QString message = APIError::extractMessage(body);
    (void)APIClient::looksLikeJSON(body);
    FUZZ_CHECK(APIClient::message(500, QStringLiteral("/admin/x"), body) == message);
    (void)APIError::http(500, message).errorDescription();
    return 0;
}
