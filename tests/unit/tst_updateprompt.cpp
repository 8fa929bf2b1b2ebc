/*
 * Tests how the text of an update link becomes an action. resolveLink() turns the text into an
 * absolute URL or nothing, decide() picks between opening, copying and doing nothing, and
 * download() carries that out through LinkOpener, Pasteboard and ToastCenter. The first two are
 * checked with tables of rows. The last runs against fakes installed in shared, process-wide
 * hooks, which have to be in place before download() is called.
 */
#include "LinkOpener.h"
#include "Pasteboard.h"
#include "SafeLink.h"
#include "ToastCenter.h"
#include "UpdatePrompt.h"
#include "APIClient.h"

#include <QtTest>

namespace {
// The base host set here is what the rows for allowed links and the expected absolute URLs rest
// on.
Settings settings()
{
    Settings s;
    s.baseUrl = QUrl(QStringLiteral("https://console.vantrel.example"));
    s.keychainService = QStringLiteral("com.vantrel.test.updateprompt");
    s.paymentDomains = {QStringLiteral("alipay.com")};
    s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
    s.appVersion = QStringLiteral("1.8.1");
    return s;
}
} // namespace

/// The download button's rule: which links open, which are copied, and how a relative link resolves.
class TestUpdatePrompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesLinks_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected"); // "" for none

        const QString base = QStringLiteral("https://console.vantrel.example");
        // clang-format off
        QTest::newRow("https") << "https://dl.vantrel.example/app.ipa" << base << "https://dl.vantrel.example/app.ipa";
        // Resolving does not judge the scheme: http passes here and is turned into a copy only by
        // decide().
        QTest::newRow("http kept as parsed") << "http://dl.vantrel.example/a" << base << "http://dl.vantrel.example/a";
        QTest::newRow("relative") << "/download/ios" << base << "https://console.vantrel.example/download/ios";
        QTest::newRow("relative keeps query and fragment")
            << "/dl/app?v=1.9&c=ios#notes" << base << "https://console.vantrel.example/dl/app?v=1.9&c=ios#notes";
        QTest::newRow("relative keeps its encoding")
            << "/dl/a%20b?name=%E6%9B%B4" << base << "https://console.vantrel.example/dl/a%20b?name=%E6%9B%B4";
        QTest::newRow("relative on a base with a path")
            << "/dl/app?v=1" << "https://h.example/console/" << "https://h.example/console/dl/app?v=1";
        // Standard resolution would read this as a new host, evil.example. Here it must become a
        // path below the base host.
        QTest::newRow("double slash stays on the base host")
            << "//evil.example/x" << base << "https://console.vantrel.example//evil.example/x";
        QTest::newRow("no scheme") << "dl.vantrel.example/app" << base << "";
        QTest::newRow("other scheme") << "itms-services://?action=download" << base << "";
        // QUrl lowercases a scheme when it parses, so this row holds only if the scheme is matched
        // on the raw text, with case.
        QTest::newRow("scheme in capitals") << "HTTPS://dl.vantrel.example/a" << base << "";
        QTest::newRow("https without host") << "https://" << base << "";
        QTest::newRow("empty") << "" << base << "";
        // clang-format on
    }
    void resolvesLinks()
    {
        QFETCH(QString, raw);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const std::optional<QUrl> link = UpdatePrompt::resolveLink(raw, QUrl(base));
        // An empty expectation stands for no link, and the return keeps the checks below from
        // reading an empty optional.
        if (expected.isEmpty()) {
            QVERIFY2(!link, qPrintable(link ? link->toString() : QString()));
            return;
        }
        QVERIFY(link);
        // The fully encoded form is compared because the default toString() decodes sequences such
        // as %E6%9B%B4, which would hide a change of encoding.
        QCOMPARE(link->toString(QUrl::FullyEncoded), expected);
        QCOMPARE(link->host(), QUrl(expected).host());
    }

    void decides_data()
    {
        QTest::addColumn<QString>("updateURL");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value"); // the link opened or the text copied

        // clang-format off
        QTest::newRow("allowed relative link opens")
            << "  /dl/app?v=1.9\n" << int(UpdatePrompt::Decision::Open) << "https://console.vantrel.example/dl/app?v=1.9";
        QTest::newRow("allowed subdomain opens")
            << "https://cdn.console.vantrel.example/a.ipa" << int(UpdatePrompt::Decision::Open)
            << "https://cdn.console.vantrel.example/a.ipa";
        // The capitals show which form is copied: the parsed URL has its host in lower case, the
        // raw text does not.
        QTest::newRow("foreign domain is copied as its absolute string")
            << "https://Files.Other.example/a.ipa" << int(UpdatePrompt::Decision::Copy)
            << "https://files.other.example/a.ipa";
        // The expected text keeps its space; a copy with %20 in its place would fail.
        QTest::newRow("link that does not parse copies the text")
            << "https://files.other.example/a b.ipa" << int(UpdatePrompt::Decision::Copy)
            << "https://files.other.example/a b.ipa";
        // The host is the base host itself, so the scheme alone rules out opening.
        QTest::newRow("http is always copied")
            << "http://console.vantrel.example/dl" << int(UpdatePrompt::Decision::Copy)
            << "http://console.vantrel.example/dl";
        QTest::newRow("unknown form copies the trimmed text")
            << "\tdl.vantrel.example/app \n" << int(UpdatePrompt::Decision::Copy) << "dl.vantrel.example/app";
        QTest::newRow("white space only does nothing") << " \n\t " << int(UpdatePrompt::Decision::Nothing) << "";
        // clang-format on
    }
    void decides()
    {
        QFETCH(QString, updateURL);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const UpdatePrompt::Decision d = UpdatePrompt::decide(updateURL, settings());
        QCOMPARE(int(d.kind), kind);
        // Open carries its result in url; for Copy and Nothing the text is compared, and it must
        // be empty for Nothing.
        if (kind == UpdatePrompt::Decision::Open)
            QCOMPARE(d.url.toString(QUrl::FullyEncoded), value);
        else
            QCOMPARE(d.text, value);
    }

    // The button itself: an allowed link opens without a toast; a refused one, or one that does not open, is
    // copied with the toast.
    void downloadOpensOrCopies()
    {
        APIClient client(settings());
        APIClient::setShared(&client);
        const Settings s = settings();
        // The real SafeLink rule runs here, with the test's settings captured by value.
        LinkOpener::setAllowCheck([s](const QUrl &url) { return SafeLink::allowed(url, s); });
        QList<QUrl> opened;
        // Records the link instead of starting a browser. The returned true reports success, which
        // keeps download() from copying.
        LinkOpener::setOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QStringList copied;
        Pasteboard::setWriter([&copied](const QString &text) { copied.append(text); });

        ToastCenter toast;
        UpdatePrompt prompt;
        // Set after the prompt is built and replaced again further down, so download() has to use
        // the center that is shared at the time of the call.
        ToastCenter::setShared(&toast);

        prompt.download(QStringLiteral("/dl/app?v=1.9"));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://console.vantrel.example/dl/app?v=1.9"))});
        QVERIFY(copied.isEmpty());
        QVERIFY(!toast.isShown());

        prompt.download(QStringLiteral("https://evil.example/app"));
        // Still 1: the refused link never reached the opener.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(copied, QStringList{QStringLiteral("https://evil.example/app")});
        QCOMPARE(toast.text(), QStringLiteral("更新链接无法直接打开，已复制到剪贴板"));
        QCOMPARE(toast.style(), ToastStyle::Info);

        // A fresh center is needed because the first one has already shown a toast, which would
        // blur the check that blank text shows none.
        ToastCenter quiet;
        ToastCenter::setShared(&quiet);
        prompt.download(QStringLiteral("   "));
        QCOMPARE(copied.size(), 1);
        QVERIFY(!quiet.isShown());

        // An allowed link the system could not open (no web browser) is copied too, and the toast is an error.
        LinkOpener::setOpener([&opened](const QUrl &url) {
            opened.append(url);
            return false;
        });
        prompt.download(QStringLiteral("/dl/app?v=1.9"));
        // The opener was called this time and returned false, so the copy follows a failed
        // attempt. What is copied is the resolved absolute URL, not the relative text passed in.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(copied.size(), 2);
        QCOMPARE(copied.last(), QStringLiteral("https://console.vantrel.example/dl/app?v=1.9"));
        QCOMPARE(quiet.text(), QStringLiteral("更新链接无法直接打开，已复制到剪贴板"));
        QCOMPARE(quiet.style(), ToastStyle::Error);

        // The writer and opener hold references to local lists, and the shared client is a local
        // too, so they are cleared before this function returns.
        Pasteboard::setWriter({});
        LinkOpener::setOpener({});
        LinkOpener::setAllowCheck({});
        APIClient::setShared(nullptr);
    }

    void sheetHeightFollowsTheNotes()
    {
        QCOMPARE(UpdatePrompt::detentHeight(QString()), 310);
        // A single space already counts as notes and gives the tall sheet: unlike the link text,
        // the notes are not trimmed.
        QCOMPARE(UpdatePrompt::detentHeight(QStringLiteral(" ")), 480);
        QCOMPARE(UpdatePrompt::detentHeight(QStringLiteral("修复若干问题")), 480);
    }
};

QTEST_MAIN(TestUpdatePrompt)
#include "tst_updateprompt.moc"
