#include "HTMLScraper.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// The back end's pages are matched with Unicode-aware classes (\s also covers U+3000 and U+00A0).
constexpr auto Unicode = QRegularExpression::UseUnicodePropertiesOption;

QString replaceAll(QString text, const QRegularExpression &re, const QString &with)
{
    return text.replace(re, with);
}

/// The first count user-perceived characters.
QString leftGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++taken;
    }
    return text.left(end);
}

} // namespace

namespace HTMLScraper {

QRegularExpression compile(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption | Unicode);
}

std::optional<QString> firstMatch(const QRegularExpression &re, const QString &text)
{
    if (!re.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch() || match.lastCapturedIndex() < 1 || match.capturedStart(1) < 0)
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> firstMatch(const QString &pattern, const QString &text)
{
    return firstMatch(compile(pattern), text);
}

QString stripTags(const QString &html)
{
    static const QRegularExpression style(QStringLiteral(R"(<style[\s\S]*?</style>)"), Unicode);
    static const QRegularExpression script(QStringLiteral(R"(<script[\s\S]*?</script>)"), Unicode);
    static const QRegularExpression comment(QStringLiteral(R"(<!--[\s\S]*?-->)"), Unicode);
    static const QRegularExpression tag(QStringLiteral(R"(<[^>]+>)"), Unicode);
    static const QRegularExpression space(QStringLiteral(R"(\s+)"), Unicode);
    const QString blank = QStringLiteral(" ");

    QString text = replaceAll(html, style, blank);
    text = replaceAll(text, script, blank);
    text = replaceAll(text, comment, blank);
    text = replaceAll(text, tag, blank);
    // "&amp;" goes before the others, so "&amp;lt;" ends up as "<".
    text.replace(QLatin1String("&nbsp;"), blank)
        .replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"));
    text = replaceAll(text, space, blank);
    return text.trimmed();
}

QString plainMessage(const QString &html)
{
    // Compiled once: every failed reply goes through here.
    static const QRegularExpression alert =
        compile(QStringLiteral(R"(<div[^>]*class="[^"]*alert[^"]*"[^>]*>([\s\S]{0,400}?)</div>)"));
    static const QRegularExpression heading = compile(QStringLiteral(R"(<h1[^>]*>([\s\S]{0,200}?)</h1>)"));
    for (const QRegularExpression *pattern : {&alert, &heading}) {
        if (const auto found = firstMatch(*pattern, html)) {
            const QString text = stripTags(*found);
            if (!text.isEmpty())
                return text;
        }
    }
    const QString text = leftGraphemes(stripTags(html), 120);
    if (text.startsWith(QLatin1String("/*")) || text.startsWith(u'{') || text.startsWith(QLatin1String("--")))
        return {};
    return text;
}

} // namespace HTMLScraper
