#include "TextCut.h"

#include <QTextBoundaryFinder>

namespace textcut {

namespace {

/// Where the first `count` user-perceived characters end, or -1 when the text has no more than that.
qsizetype endOfGraphemes(const QString &text, qsizetype count)
{
    if (count <= 0)
        return text.isEmpty() ? -1 : 0;
    // The finder reads its whole input; give it a window that most texts fill in one go, and widen it only
    // for characters of many code units. A boundary short of the window's last code unit is one of the whole
    // text too: it depends on the characters on both sides of it, and both lie whole inside the window.
    qsizetype window = qMin(text.size(), count * 4 + 16);
    for (;;) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), window);
        qsizetype taken = 0;
        qsizetype position = 0;
        while (taken < count) {
            position = finder.toNextBoundary();
            if (position < 0 || (position >= window - 1 && window < text.size()))
                break;
            ++taken;
        }
        if (taken == count)
            return position < text.size() ? position : -1;
        if (window == text.size())
            return -1;
        window = qMin(text.size(), window * 2);
    }
}

} // namespace

QString leftGraphemes(const QString &text, qsizetype count)
{
    const qsizetype end = endOfGraphemes(text, count);
    return end < 0 ? text : text.left(end);
}

QString bounded(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    if (endOfGraphemes(text, count) < 0)
        return text;
    QString kept = leftGraphemes(text, count - 1);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept + QChar(0x2026);
}

} // namespace textcut
