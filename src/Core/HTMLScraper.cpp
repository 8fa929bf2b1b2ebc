#include "HTMLScraper.h"

#include "TextCut.h"

#include <QRegularExpression>

#include <algorithm>

#include <optional>
#include <utility>

// The page readers below scan the text once, left to right, and never look back: a failed reply can be
// megabytes of broken markup, and a regular expression with lazy runs backtracks over it for each "<".

namespace {

// The back end's pages are matched with Unicode-aware classes (\s also covers U+3000 and U+00A0).
constexpr auto Unicode = QRegularExpression::UseUnicodePropertiesOption;

constexpr qsizetype NotFound = -1;

/// Finds one character or text from ever later positions, remembering where the last search ended, so that
/// the whole scan costs one pass over the text even when it asks again and again.
class ForwardFinder
{
public:
    ForwardFinder(QStringView text, QStringView needle, Qt::CaseSensitivity cs = Qt::CaseSensitive)
        : m_text(text)
        , m_needle(needle)
        , m_cs(cs)
    {}

    /// The first occurrence at or after `from`, or NotFound.
    qsizetype from(qsizetype from)
    {
        if (m_found == NotFound && m_searchedFrom >= 0 && from >= m_searchedFrom)
            return NotFound; // not there after an earlier start, so not after this one either
        if (m_found != NotFound && m_found >= from)
            return m_found;
        m_searchedFrom = from;
        m_found = m_text.indexOf(m_needle, from, m_cs);
        return m_found;
    }

private:
    QStringView m_text;
    QStringView m_needle;
    Qt::CaseSensitivity m_cs;
    qsizetype m_searchedFrom = -1;
    qsizetype m_found = NotFound;
};

/// Styles, scripts, comments and tags, each replaced by one blank. A block or comment that is never closed
/// counts only as the tag that opens it, and a "<" with no ">" after it is text: a message cut short, or one
/// that says "a <b", keeps its words.
QString blankMarkup(QStringView html)
{
    QString out;
    out.reserve(html.size());
    ForwardFinder openings(html, u"<");
    ForwardFinder tagEnds(html, u">");
    ForwardFinder styleEnds(html, u"</style>");
    ForwardFinder scriptEnds(html, u"</script>");
    ForwardFinder commentEnds(html, u"-->");
    // The first position after a block that closes at `close` with a closing text of `length`.
    const auto after = [](qsizetype close, qsizetype length) { return close == NotFound ? NotFound : close + length; };
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype open = openings.from(i);
        if (open == NotFound) {
            out.append(html.mid(i));
            break;
        }
        out.append(html.mid(i, open - i));
        const QStringView rest = html.mid(open);
        qsizetype end = NotFound; // the first position after the markup
        if (rest.startsWith(u"<style"))
            end = after(styleEnds.from(open + 6), 8);
        else if (rest.startsWith(u"<script"))
            end = after(scriptEnds.from(open + 7), 9);
        else if (rest.startsWith(u"<!--"))
            end = after(commentEnds.from(open + 4), 3);
        if (end == NotFound && rest.size() > 1 && rest[1] != u'>')
            end = after(tagEnds.from(open + 1), 1);
        if (end == NotFound) {
            out.append(u'<'); // a "<" that begins no markup, as in "a < b"
            i = open + 1;
        } else {
            out.append(u' ');
            i = end;
        }
    }
    return out;
}

/// The character a reference at `at` stands for and the reference's length; none when no reference starts
/// there. Named ones are the common few; numeric ones ("&#20013;", "&#x4E2D;") any character but NUL and
/// the surrogates.
std::optional<std::pair<QString, qsizetype>> referenceAt(QStringView text, qsizetype at)
{
    static const std::pair<QLatin1String, QLatin1String> named[] = {
        {QLatin1String("&nbsp;"), QLatin1String(" ")},  {QLatin1String("&amp;"), QLatin1String("&")},
        {QLatin1String("&lt;"), QLatin1String("<")},    {QLatin1String("&gt;"), QLatin1String(">")},
        {QLatin1String("&quot;"), QLatin1String("\"")}, {QLatin1String("&apos;"), QLatin1String("'")},
    };
    const QStringView rest = text.mid(at);
    for (const auto &[reference, character] : named) {
        if (rest.startsWith(reference))
            return std::pair{QString(character), reference.size()};
    }
    if (!rest.startsWith(u"&#"))
        return std::nullopt;
    qsizetype j = 2;
    const bool hex = j < rest.size() && (rest[j] == u'x' || rest[j] == u'X');
    if (hex)
        ++j;
    const qsizetype digitsStart = j;
    const auto isDigit = [hex](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (hex && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')));
    };
    while (j < rest.size() && j - digitsStart < 8 && isDigit(rest[j]))
        ++j;
    bool ok = false;
    const uint code = rest.mid(digitsStart, j - digitsStart).toUInt(&ok, hex ? 16 : 10);
    if (!ok || j == digitsStart || j >= rest.size() || rest[j] != u';' || code == 0 || code > 0x10FFFF
        || QChar::isSurrogate(code))
        return std::nullopt;
    const char32_t c = code;
    return std::pair{QString::fromUcs4(&c, 1), j + 1};
}

/// Every reference as its character, read once, but for one rule kept from the pages' first readers: "&amp;"
/// followed by "lt;", "gt;", "quot;", "#39;" or "apos;" gives that character ("&amp;lt;" is "<"). Nothing
/// else is read twice: "&amp;#60;" stays "&#60;", "&amp;amp;" is "&amp;".
QString decodeReferences(QStringView text)
{
    static const std::pair<QLatin1String, QChar> afterAmp[] = {
        {QLatin1String("lt;"), u'<'},   {QLatin1String("gt;"), u'>'},    {QLatin1String("quot;"), u'"'},
        {QLatin1String("#39;"), u'\''}, {QLatin1String("apos;"), u'\''},
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp == NotFound) {
            out.append(text.mid(i));
            break;
        }
        out.append(text.mid(i, amp - i));
        if (const auto reference = referenceAt(text, amp)) {
            i = amp + reference->second;
            const auto again = reference->second == 5 && text.mid(amp).startsWith(u"&amp;") ? std::find_if(
                                   std::begin(afterAmp), std::end(afterAmp),
                                   [&](const auto &entry) { return text.mid(i).startsWith(entry.first); })
                                                                                            : std::end(afterAmp);
            if (again != std::end(afterAmp)) {
                out.append(again->second);
                i += again->first.size();
            } else {
                out.append(reference->first);
            }
        } else {
            out.append(u'&');
            i = amp + 1;
        }
    }
    return out;
}

/// Runs of white space as one blank, no blank at either end; control characters dropped.
QString collapseSpace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (c.category() == QChar::Other_Control)
            continue;
        if (pendingBlank)
            out.append(u' ');
        pendingBlank = false;
        out.append(c);
    }
    return out;
}

/// The content of the first element that opens with `opening` (case-insensitive) and whose opening tag
/// passes `accepts`, when its closing tag follows within `maxContent` characters. Only the first element
/// that passes `accepts` counts.
template<typename Accepts>
std::optional<QString> firstElement(QStringView html, QStringView opening, QStringView closing, qsizetype maxContent,
                                    Accepts accepts)
{
    ForwardFinder tagEnds(html, u">");
    ForwardFinder closings(html, closing, Qt::CaseInsensitive);
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = html.indexOf(opening, from, Qt::CaseInsensitive);
        if (open == NotFound)
            return std::nullopt;
        const qsizetype tagEnd = tagEnds.from(open + opening.size());
        if (tagEnd == NotFound)
            return std::nullopt;
        // Every later opening before tagEnd shares this tag's end and content: one look serves them all.
        from = tagEnd + 1;
        if (!accepts(html.mid(open + opening.size(), tagEnd - open - opening.size())))
            continue;
        const qsizetype contentStart = tagEnd + 1;
        const qsizetype close = closings.from(contentStart);
        if (close == NotFound)
            return std::nullopt; // no later element can close either
        if (close - contentStart > maxContent)
            continue;
        return html.mid(contentStart, close - contentStart).toString();
    }
}

/// Whether an opening tag's attributes hold a class attribute whose value names "alert".
bool namesAlertClass(QStringView attributes)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype cls = attributes.indexOf(u"class=\"", from, Qt::CaseInsensitive);
        if (cls == NotFound)
            return false;
        const qsizetype valueStart = cls + 7;
        const qsizetype valueEnd = attributes.indexOf(u'"', valueStart);
        if (valueEnd == NotFound)
            return false;
        if (attributes.mid(valueStart, valueEnd - valueStart).contains(u"alert", Qt::CaseInsensitive))
            return true;
        from = valueStart;
    }
}

/// Whether `word` (lower-case ASCII) stands at `at`, its letters in any case. Also folds the two other
/// characters that case-insensitive matching takes for ASCII letters: the long s and the Kelvin sign.
bool wordAt(QStringView text, qsizetype at, QLatin1String word)
{
    for (qsizetype k = 0; k < word.size(); ++k) {
        char16_t c = text[at + k].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        else if (c == 0x017F)
            c = u's';
        else if (c == 0x212A)
            c = u'k';
        if (c != char16_t(word[k].unicode()))
            return false;
    }
    return true;
}

/// The first position in [from, limit) where `word` stands whole, or NotFound.
qsizetype findWord(QStringView text, qsizetype from, qsizetype limit, QLatin1String word)
{
    for (qsizetype at = from; at + word.size() <= limit; ++at) {
        if (wordAt(text, at, word))
            return at;
    }
    return NotFound;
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

QString stripTags(const QString &html) { return collapseSpace(decodeReferences(blankMarkup(html))); }

std::optional<QString> metaContent(const QString &html, QLatin1String name)
{
    const QByteArray nameAttribute = "name=\"" + QByteArray(name.data(), name.size()) + '"';
    const QLatin1String named(nameAttribute);
    const QLatin1String meta("<meta");
    const QLatin1String content("content=\"");
    ForwardFinder tagEnds(html, u">");
    ForwardFinder quotes(html, u"\"");
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = findWord(html, from, html.size(), meta);
        if (open == NotFound)
            return std::nullopt;
        // Both attributes stand before the tag's first ">"; a later "<meta" before it shares this tag.
        const qsizetype attributes = open + meta.size();
        const qsizetype found = tagEnds.from(attributes);
        const qsizetype end = found == NotFound ? html.size() : found;
        const qsizetype nameAt = findWord(html, attributes, end, named);
        std::optional<QString> value;
        for (qsizetype at = nameAt == NotFound ? NotFound : findWord(html, nameAt + named.size(), end, content);
             at != NotFound; at = findWord(html, at + content.size(), end, content)) {
            // The value runs to the next quotation mark, past the tag's end if need be; of several, the last.
            const qsizetype valueStart = at + content.size();
            const qsizetype close = quotes.from(valueStart);
            if (close == NotFound)
                break; // no later value is closed either
            if (close > valueStart)
                value = html.mid(valueStart, close - valueStart);
        }
        if (value)
            return value;
        if (found == NotFound)
            return std::nullopt;
        from = found + 1;
    }
}

std::optional<QString> alertText(const QString &html)
{
    const auto content = firstElement(html, u"<div", u"</div>", 400, namesAlertClass);
    if (!content)
        return std::nullopt;
    QString text = stripTags(*content);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool looksLikePage(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return c == u'<';
    }
    return false;
}

bool holdsPasswordField(const QString &html)
{
    for (const QLatin1String type :
         {QLatin1String("type=\"password\""), QLatin1String("type='password'"), QLatin1String("type=password")}) {
        if (html.contains(type, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString plainMessage(const QString &html)
{
    if (std::optional<QString> alert = alertText(html))
        return *alert;
    const auto heading = firstElement(html, u"<h1", u"</h1>", 200, [](QStringView) { return true; });
    if (heading) {
        QString text = stripTags(*heading);
        if (!text.isEmpty())
            return text;
    }
    QString text = textcut::leftGraphemes(stripTags(html), 120);
    if (text.startsWith(QLatin1String("/*")) || text.startsWith(u'{') || text.startsWith(QLatin1String("--")))
        return {};
    return text;
}

} // namespace HTMLScraper
