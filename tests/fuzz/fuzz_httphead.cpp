// The local back end's request reading: the head as the connection frames it, then the query, cookies and
// a url-encoded body of an accepted request.
#include "FuzzSupport.h"

#include "Http.h"

using namespace devbackend;

namespace {

void readForm(const QByteArray &encoded)
{
    const auto fields = parseUrlEncoded(encoded);
    if (!fields)
        return;
    // Written back the standard way, the fields read the same.
    QByteArray again;
    for (auto it = fields->cbegin(); it != fields->cend(); ++it)
        again += (again.isEmpty() ? "" : "&") + percentEncode(it.key()) + '=' + percentEncode(it.value());
    FUZZ_CHECK(parseUrlEncoded(again) == fields);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    while (buffer.startsWith("\r\n"))
        buffer.remove(0, 2);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? buffer : buffer.left(end);
    const QByteArray rest = end < 0 ? QByteArray() : buffer.mid(end + 4);

    const ServerLimits limits;
    const RequestHead parsed = parseRequestHead(head, limits);
    if (parsed.errorStatus != 0) {
        FUZZ_CHECK(!parsed.errorMessage.isEmpty());
        return 0;
    }
    const HttpRequest &request = parsed.request;
    FUZZ_CHECK(!request.method.isEmpty() && request.path.startsWith(u'/') && !request.path.contains(QChar(0)));
    FUZZ_CHECK(parsed.bodyLength >= 0 && parsed.bodyLength <= limits.maxBodyBytes);
    for (const auto &[name, value] : request.headers)
        FUZZ_CHECK(!name.isEmpty() && name == name.toLower());

    (void)request.cookies();
    readForm(request.rawQuery);
    if (mediaType(request.header("content-type")) == "application/x-www-form-urlencoded")
        readForm(rest.left(parsed.bodyLength));
    return 0;
}
