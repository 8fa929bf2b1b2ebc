#pragma once

#include <QRegularExpression>
#include <QString>

/// The page reader's visible text done the slow, literal way: each step a regular-expression replacement
/// over the whole text, in order. Backtracks on hostile input, so only for small texts.
inline QString visibleTextBySteps(QString text)
{
    const auto replace = [&text](const char *pattern, const char *with) {
        text.replace(QRegularExpression(QString::fromLatin1(pattern)), QString::fromLatin1(with));
    };
    replace("<style[\\s\\S]*?</style>", " ");
    replace("<script[\\s\\S]*?</script>", " ");
    replace("<!--[\\s\\S]*?-->", " ");
    replace("<[^>]+>", " ");
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // Control characters other than line breaks and tabs are dropped, as the reader does.
    text.remove(QRegularExpression(QStringLiteral("(?![\\t\\n\\x{0B}\\f\\r\\x{85}])\\p{Cc}")));
    text.replace(QRegularExpression(QStringLiteral("[\\s\\x{85}]+"), QRegularExpression::UseUnicodePropertiesOption),
                 QStringLiteral(" "));
    return text.trimmed();
}
