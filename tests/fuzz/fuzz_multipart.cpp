// The local back end's multipart/form-data reader. The first line is the Content-Type value, the rest the body.
#include "FuzzSupport.h"

#include "Http.h"

using namespace devbackend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? input : input.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);

    (void)mediaType(contentType);
    const QByteArray boundary = multipartBoundary(contentType);
    const auto fields = parseMultipart(body, contentType);
    if (fields) {
        FUZZ_CHECK(!boundary.isEmpty());
        for (auto it = fields->cbegin(); it != fields->cend(); ++it)
            FUZZ_CHECK(!it.key().isEmpty());
    }
    return 0;
}
