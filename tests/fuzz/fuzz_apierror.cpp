// The message of a failed reply: a JSON object's message fields, else the page's readable text. The page's
// text is never tag markup the page did not write as text, and stays within the reader's bounds.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "APIError.h"
#include "HTMLScraper.h"
#include "TextCut.h"
#include "Utf8.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

/// The message fields of a JSON object reply, in the order they are looked at.
QString jsonMessage(const QJsonObject &object)
{
    for (const char *key : {"msg", "error", "detail", "message"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return object.value(QLatin1String("data")).toObject().value(QLatin1String("msg")).toString();
}

qsizetype graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

/// Text read out of a page: no tag is left in it, unless the page wrote one with entities ("&lt;b&gt;").
void checkPageText(const QString &page, const QString &text)
{
    if (!page.contains(u'&')) {
        static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
        FUZZ_CHECK(!tag.match(text).hasMatch());
    }
    // An alert box or a heading gives at most its 400 or 200 characters; otherwise the page's first 120
    // user-perceived characters.
    FUZZ_CHECK(text.size() <= 400 || graphemes(text) <= 120);
}

/// A message as the screens show it: a page (or markup passed off as a message) by its readable text, cut.
QString shown(const QString &message)
{
    const QString text = HTMLScraper::looksLikePage(message) ? HTMLScraper::plainMessage(message) : message;
    return textcut::bounded(text, APIError::MessageLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    const QString message = APIError::extractMessage(body);
    (void)APIClient::looksLikeJSON(body);
    FUZZ_CHECK(APIClient::message(500, QStringLiteral("/admin/x"), body) == message);
    (void)APIError::http(500, message).errorDescription();
    FUZZ_CHECK(graphemes(message) <= APIError::MessageLength);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        const QString field = jsonMessage(document.object());
        FUZZ_CHECK(message == (field.isEmpty() ? QString() : shown(field)));
    } else {
        const QString page = decodeUtf8OrEmpty(body);
        FUZZ_CHECK(message
                   == (page.isEmpty() ? QString()
                                      : textcut::bounded(HTMLScraper::plainMessage(page), APIError::MessageLength)));
        checkPageText(page, message);
    }

    // The page reader on any text, bad UTF-8 replaced.
    const QString anyPage = QString::fromUtf8(body);
    checkPageText(anyPage, HTMLScraper::plainMessage(anyPage));
    return 0;
}
