// The page reader: visible text, the message of a failed page, and the CSRF meta tag the client looks for,
// on any text.
#include "FuzzSupport.h"

#include "HTMLScraper.h"
#include "../support/HtmlSteps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(fuzzBytes(data, size));

    const QString text = HTMLScraper::stripTags(html);
    FUZZ_CHECK(text == text.trimmed());
    FUZZ_CHECK(!text.contains(QLatin1String("  "))); // white space runs collapse to one blank
    // The literal steps backtrack on hostile input; short texts show every way the steps can interleave.
    if (html.size() <= 2048)
        FUZZ_CHECK(text == visibleTextBySteps(html));
    (void)HTMLScraper::plainMessage(html);

    if (const auto token = HTMLScraper::metaContent(html, QLatin1String("csrf-token")))
        FUZZ_CHECK(!token->isEmpty() && !token->contains(u'"'));
    return 0;
}
