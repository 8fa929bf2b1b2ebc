#include "HTMLScraper.h"

#include "TextCut.h"

#include <QRegularExpression>

#include <algorithm>

#include <optional>

// The page readers below scan the text a fixed number of times, left to right, and never look back: a failed
// reply can be megabytes of broken markup, and a regular expression with lazy runs backtracks over it for
// each "<".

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

/// Every block that opens with `open` and closes with the first `close` after it, replaced by one blank,
/// left to right. A block that is never closed is left as it is, and so is everything after it: no later
/// opening can close either.
QString blankBlocks(QStringView text, QStringView open, QStringView close)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, i);
        const qsizetype end = start == NotFound ? NotFound : text.indexOf(close, start + open.size());
        if (end == NotFound) {
            out.append(text.mid(i));
            return out;
        }
        out.append(text.mid(i, start - i));
        out.append(u' ');
        i = end + close.size();
    }
}

/// Every tag ("<", at least one character, then the first ">") replaced by one blank. A "<" that no ">"
/// follows is text, as in "a < b", and so is "<>".
QString blankTags(QStringView text)
{
    QString out;
    out.reserve(text.size());
    ForwardFinder tagEnds(text, u">");
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'<', i);
        const qsizetype end = open == NotFound ? NotFound : tagEnds.from(open + 2);
        if (end == NotFound) {
            out.append(text.mid(i));
            break;
        }
        if (text[open + 1] == u'>') {
            out.append(text.mid(i, open + 1 - i)); // "<>": no tag here
            i = open + 1;
            continue;
        }
        out.append(text.mid(i, open - i));
        out.append(u' ');
        i = end + 1;
    }
    return out;
}

/// Styles, then scripts, then comments, then tags, each replaced by one blank: each step over the whole
/// text the step before left, so that a stray "<" before a block never hides the block's end.
QString blankMarkup(QStringView html)
{
    const QString styles = blankBlocks(html, u"<style", u"</style>");
    const QString scripts = blankBlocks(styles, u"<script", u"</script>");
    const QString comments = blankBlocks(scripts, u"<!--", u"-->");
    return blankTags(comments);
}

/// The six references a page uses, read the way replacing each in turn over the whole text reads them:
/// "&nbsp;", then "&amp;", then "&lt;", "&gt;", "&quot;" and "&#39;". So "&amp;" followed by "lt;", "gt;",
/// "quot;" or "#39;" gives that character ("&amp;lt;" is "<"), while "&amp;nbsp;" is "&nbsp;" and "&amp;amp;"
/// is "&amp;". Any other reference, numeric ones too, stays as written.
QString decodeReferences(QStringView text)
{
    struct Reference {
        QLatin1String name; // without its "&"
        QChar character;
    };
    static const Reference afterAmp[] = {
        {QLatin1String("lt;"), u'<'},
        {QLatin1String("gt;"), u'>'},
        {QLatin1String("quot;"), u'"'},
        {QLatin1String("#39;"), u'\''},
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
        const QStringView rest = text.mid(amp + 1);
        const auto named = [&](QStringView from) {
            return std::find_if(std::begin(afterAmp), std::end(afterAmp),
                                [&](const Reference &r) { return from.startsWith(r.name); });
        };
        i = amp + 1;
        if (rest.startsWith(u"nbsp;")) {
            out.append(u' ');
            i += 5;
        } else if (rest.startsWith(u"amp;")) {
            i += 4;
            const auto again = named(text.mid(i));
            if (again == std::end(afterAmp)) {
                out.append(u'&');
            } else {
                out.append(again->character);
                i += again->name.size();
            }
        } else if (const auto reference = named(rest); reference != std::end(afterAmp)) {
            out.append(reference->character);
            i += reference->name.size();
        } else {
            out.append(u'&');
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
