// The CSRF token the client takes from an administration page's meta tag, checked against a scan written
// apart from the pattern: the first <meta whose tag names "csrf-token" before a quoted content gives the last
// such content of that tag (the pattern's greedy reading). Once the client has its own page reader, that is
// what runs, and a token it gives must also be fit for a request header.
#include "FuzzSupport.h"

#include "APIClient.h"
#include "HTMLScraper.h"

namespace {

/// The client's pattern, as it reads the pages.
std::optional<QString> scraped(const QString &html)
{
    static const QRegularExpression meta = HTMLScraper::compile(
        QStringLiteral(R"re(<meta[^>]*name="csrf-token"[^>]*content="([^"]+)")re"));
    return HTMLScraper::firstMatch(meta, html);
}

template<typename Client> constexpr bool hasPageReader = requires(const QString &html)
{
    Client::csrfTokenFromPage(html);
};

/// The pattern's letters match case-insensitively, with Unicode's folding (the long s and the Kelvin sign too).
bool matchesAt(const QString &text, qsizetype at, QLatin1String word)
{
    if (at < 0 || at + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = text[at + i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = c - u'A' + u'a';
        else if (c == 0x017F)
            c = u's';
        else if (c == 0x212A)
            c = u'k';
        if (c != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

std::optional<QString> expectedToken(const QString &html)
{
    const QLatin1String open("<meta"), name("name=\"csrf-token\""), content("content=\"");
    for (qsizetype start = 0; start < html.size(); ++start) {
        if (!matchesAt(html, start, open))
            continue;
        // The name and the content's opening stand before the tag's first ">".
        qsizetype end = html.indexOf(u'>', start + open.size());
        if (end < 0)
            end = html.size();
        qsizetype firstName = -1;
        for (qsizetype i = start + open.size(); i < end && firstName < 0; ++i) {
            if (matchesAt(html, i, name) && i + name.size() <= end)
                firstName = i;
        }
        if (firstName < 0)
            continue;
        for (qsizetype c = end - content.size(); c >= firstName + name.size(); --c) {
            if (!matchesAt(html, c, content))
                continue;
            const qsizetype value = c + content.size();
            const qsizetype close = html.indexOf(u'"', value);
            if (close > value)
                return html.mid(value, close - value);
        }
    }
    return std::nullopt;
}

bool headerSafe(const QString &token)
{
    return !token.isEmpty() && std::all_of(token.cbegin(), token.cend(), [](QChar c) {
        return c.unicode() >= 0x21 && c.unicode() <= 0x7e;
    });
}

/// The client's own page reader, once it has one: what it gives is fit for a request header.
template<typename Client> void checkPageReader(const QString &html, const std::optional<QString> &expected)
{
    if constexpr (hasPageReader<Client>) {
        const std::optional<QString> checked = Client::csrfTokenFromPage(html);
        if (checked)
            FUZZ_CHECK(headerSafe(*checked) && *checked == expected);
        if (expected && headerSafe(*expected))
            FUZZ_CHECK(checked == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool told = std::fprintf(stderr, "fuzz_csrf: %s\n",
                                          hasPageReader<APIClient>
                                              ? "the client's page reader and the pattern"
                                              : "the pattern only (no APIClient::csrfTokenFromPage)");
    (void)told;
    const QString html = QString::fromUtf8(fuzzBytes(data, size));
    const std::optional<QString> expected = expectedToken(html);
    const std::optional<QString> token = scraped(html);
    FUZZ_CHECK(token == expected);
    if (token)
        FUZZ_CHECK(!token->isEmpty() && !token->contains(u'"'));
    checkPageReader<APIClient>(html, expected);
    return 0;
}
