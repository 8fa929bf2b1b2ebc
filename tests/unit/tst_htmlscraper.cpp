/*
 * Feeds strings to HTMLScraper's firstMatch, stripTags and plainMessage and compares the results.
 * Tables filled by the _data slots drive the slots of the same name, once per row. stripTags is
 * checked in two ways: against written-out results, and against visibleTextBySteps, which serves
 * as the reference where the order of the steps matters. The tests share no state, so they can run
 * in any order.
 */
#include "HTMLScraper.h"
#include "HtmlSteps.h"

#include <QtTest>

/// Reading a message out of an HTML page.
class TestHTMLScraper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstMatch_data()
    {
        // Names and types here must agree with the QFETCH lines in firstMatch(), and the rows
        // stream their values in this column order.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("capture");
        // clang-format off
        QTest::newRow("first group of the first match") << "id=(\\d+)" << "id=7 id=8" << true << "7";
        QTest::newRow("case-insensitive") << "<TITLE>(.*?)</title>" << "<title>后台</TITLE>" << true << "后台";
        QTest::newRow("no match") << "x(\\d)" << "abc" << false << QString();
        QTest::newRow("no group") << "abc" << "abc" << false << QString();
        // The pattern matches "ac", but group 1 captured nothing, so no value is expected. With
        // (b*) in the next row the group takes part with zero characters, and the result is an
        // empty string instead.
        QTest::newRow("group that did not take part") << "a(b)?c" << "ac" << false << QString();
        QTest::newRow("empty group that took part") << "a(b*)c" << "ac" << true << QString();
        QTest::newRow("pattern does not compile") << "(unclosed" << "(unclosed" << false << QString();
        // clang-format on
    }

    void firstMatch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, capture);
        const auto match = HTMLScraper::firstMatch(pattern, text);
        QCOMPARE(match.has_value(), found);
        // In rows with found false there is nothing to dereference, and their capture column goes
        // unused.
        if (match)
            QCOMPARE(*match, capture);
    }

    void stripTags_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("blocks, comments and tags blanked")
            << "<html><head><style>p { color: red }</style><script>var a = '<b>';</script></head>"
               "<body><!-- hidden <b>x</b> --><p>卡密</p><p>已启用</p></body></html>"
            << "卡密 已启用";
        QTest::newRow("entities") << "a&nbsp;b &lt;c&gt; &quot;d&quot; &#39;e&#39; f&amp;g" << "a b <c> \"d\" 'e' f&g";
        // "&amp;#60;" turns into "&#60;" and stops there, because numeric references other than
        // &#39; are not decoded. "&amp;nbsp;" stops at "&nbsp;", so &nbsp; has to be replaced
        // before &amp;.
        QTest::newRow("each entity read once") << "&amp;#60; &amp;amp; &#38;lt; &amp;nbsp;" << "&#60; &amp; &#38;lt; &nbsp;";
        // Here "&amp;lt;" goes on from "&lt;" to "<", so &amp; has to be replaced before &lt;,
        // &gt;, &quot; and &#39;.
        QTest::newRow("&amp; then a named one") << "&amp;lt;b&amp;gt; &amp;quot;x&amp;#39;" << "<b> \"x'";
        QTest::newRow("decoded markup stays text") << "&lt;b&gt;x&lt;/b&gt;" << "<b>x</b>";
        QTest::newRow("other references stay") << "a &#60; b &#x3E; c &apos;d&apos; &copy;" << "a &#60; b &#x3E; c &apos;d&apos; &copy;";
        // Removing the style first leaves "<b" with no ">" after it, so it stays as text. Removing
        // tags first would take "<b <style>" as one tag.
        QTest::newRow("stray < before a style") << "a <b <style>x</style> c" << "a <b c";
        QTest::newRow("stray < before a script") << "a <b <script>x</script> c" << "a <b c";
        QTest::newRow("stray < before a comment") << "a <b <!-- x --> c" << "a <b c";
        // The style runs from inside the script's string to </style>. Cutting it leaves "<script>s
        // = ' y", where the script is no longer closed, so only its tag goes.
        QTest::newRow("styles go before scripts") << "<script>s = '<style>'</script>x</style> y" << "s = ' y";
        QTest::newRow("references that are none stay") << "a & b &amp c &#; &#xZ; &#0;" << "a & b &amp c &#; &#xZ; &#0;";
        QTest::newRow("unclosed tag keeps the rest") << "a <b text" << "a <b text";
        QTest::newRow("unclosed tag after a closed one") << "<p>a</p><div class=\"x" << "a <div class=\"x";
        QTest::newRow("unclosed style is only its tag") << "a <style>b{} text" << "a b{} text";
        QTest::newRow("unclosed script is only its tag") << "a <script>x = 1" << "a x = 1";
        // Without "-->" this is no comment, yet "<!-- b >" still reads as an ordinary tag and is
        // blanked.
        QTest::newRow("unclosed comment is only its tag") << "a <!-- b > c" << "a c";
        QTest::newRow("unclosed comment without >") << "a <!-- b" << "a <!-- b";
        QTest::newRow("style cut off before its >") << "a <style" << "a <style";
        QTest::newRow("<> is no tag") << "a <> b" << "a <> b";
        QTest::newRow("lone < at the end") << "a <" << "a <";
        QTest::newRow("white space collapsed and trimmed") << "\n\t  a \r\n\n b\u3000c  " << "a b c";
        QTest::newRow("tag across lines") << "x<div\nclass=\"a\">y</div>" << "x y";
        QTest::newRow("blocks are case-sensitive") << "<STYLE>p{}</STYLE>z" << "p{} z";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void stripTags()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(HTMLScraper::stripTags(html), text);
    }

    // Each step over the whole text the step before left, in order, against the steps done by regular
    // expressions; texts where reading once left to right goes wrong.
    void stripTagsTakesTheStepsInOrder_data()
    {
        QTest::addColumn<QString>("html");
        // clang-format off
        QTest::newRow("stray < before each block") << "a <b <style>x</style> <c <script>y</script> <d <!--z--> e";
        QTest::newRow("a block inside a tag") << "<p title=\"<style>\">x</style>y";
        QTest::newRow("a comment inside a script") << "<script><!-- a </script> b --> c";
        QTest::newRow("a script inside a comment") << "<!-- <script> -->x</script>y";
        QTest::newRow("a style inside a comment") << "<!-- <style> --> x </style> y <style>z";
        QTest::newRow("unclosed block, then closed ones") << "<style>a <script>b</script> c";
        // Once the style block is gone, "<p" and "q>" join into one tag, which leaves only "r".
        QTest::newRow("tags across a removed block") << "<p <style>></style> q>r";
        QTest::newRow("references made by &amp;") << "&amp;amp;lt; &amp;&lt; &&amp;gt; &amp;nbsp; &nbsp;amp;";
        // The tag becomes a blank, giving "&l t;", which is not a reference. Decoding before the
        // tags are removed would not show this difference.
        QTest::newRow("references split by a tag") << "&l<b>t; &<!-- -->amp;";
        QTest::newRow("<> and lone <") << "<<>> < <a<b>> <";
        QTest::newRow("control characters and odd blanks") << "a\x01 \x02b\u2028c\u00a0d\u0085e\x0b\x1f" "f";
        // clang-format on
    }

    void stripTagsTakesTheStepsInOrder()
    {
        QFETCH(QString, html);
        // The rows carry no expected text: the reference computes it from the same input.
        QCOMPARE(HTMLScraper::stripTags(html), visibleTextBySteps(html));
    }

    void plainMessage_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("message");
        // One character over the 400 that an alert may hold.
        const QString longRun = QString(401, u'x');
        // clang-format off
        QTest::newRow("alert box")
            << "<h1>标题</h1><div class=\"flash alert-danger\" role=\"alert\"> <b>导入失败</b>：格式错误 </div>" << "导入失败 ：格式错误";
        // The box holds only a tag and blanks, so its stripped text is empty and must not win over
        // the heading.
        QTest::newRow("empty alert falls through to the heading") << "<div class=\"alert\"> <br> </div><h1>标题</h1>" << "标题";
        QTest::newRow("alert longer than 400 passed over")
            << "<div class=\"alert\">" + longRun + "</div><h1>短标题</h1>" << "短标题";
        QTest::newRow("heading only") << "<html><h1 class=\"t\">403 Forbidden</h1><p>nginx</p></html>" << "403 Forbidden";
        // At 201 characters the heading is refused, and the page's own text is used, cut to its
        // first 120 characters.
        QTest::newRow("heading longer than 200 passed over")
            << "<h1>" + QString(201, u'y') + "</h1>" << QString(120, u'y');
        QTest::newRow("neither: the page's text") << "<p>请求过于频繁</p><p>请稍后再试</p>" << "请求过于频繁 请稍后再试";
        // This body and the next two are plain text that is no message, so the result is empty.
        // Lack of markup alone is not the reason: plainMessageKeepsWholeCharacters() gets text
        // back from bodies without tags.
        QTest::newRow("JSON body") << "{\"detail\": \"x\"}" << "";
        QTest::newRow("CSS body") << "/* theme */ body { margin: 0 }" << "";
        QTest::newRow("SQL-like body") << "-- dump\nselect 1" << "";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void plainMessage()
    {
        QFETCH(QString, html);
        QFETCH(QString, message);
        QCOMPARE(HTMLScraper::plainMessage(html), message);
    }

    void plainMessageKeepsWholeCharacters()
    {
        // 119 letters, then a family emoji of several code points: 120 characters, none of them cut.
        const QString family = QStringLiteral("👨‍👩‍👧");
        // The emoji takes 8 UTF-16 units but counts as one character, so 119 + 1 fills the limit
        // and "tail" is dropped. A cut after 120 units would split its first surrogate pair.
        const QString page = QString(119, u'a') + family + QStringLiteral("tail");
        QCOMPARE(HTMLScraper::plainMessage(page), QString(119, u'a') + family);
        // Each Chinese character counts once, not per byte.
        const QString chinese = QString(130, QChar(0x4E2D));
        QCOMPARE(HTMLScraper::plainMessage(chinese), QString(120, QChar(0x4E2D)));
    }
};

QTEST_GUILESS_MAIN(TestHTMLScraper)
#include "tst_htmlscraper.moc"
