/*
 * Feeds links to SafeLink and checks whether it lets them open, using settings that hold one
 * service address and four payment domains. An https link passes when its host is a listed domain
 * or lies below one; a payment app's own scheme passes without such a match. The decision table
 * runs through one shared check, while the list order and an empty service address have tests of
 * their own.
 */
#include "SafeLink.h"

#include <QtTest>

namespace {

// Only the service address varies. The order of the payment domains counts, because
// domainsStartWithTheServiceHost compares the whole list in order.
Settings settingsFor(const QString &base)
{
    Settings s;
    s.baseUrl = QUrl(base);
    s.paymentDomains = {QStringLiteral("alipay.com"), QStringLiteral("xunhupay.com"), QStringLiteral("weixin.qq.com"),
                        QStringLiteral("wx.tenpay.com")};
    return s;
}

} // namespace

/// Which outside links may be opened.
class TestSafeLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void domainsStartWithTheServiceHost()
    {
        QCOMPARE(
            SafeLink::allowedDomains(settingsFor(QStringLiteral("https://Console.Vantrel.example"))),
            QStringList({"console.vantrel.example", "alipay.com", "xunhupay.com", "weixin.qq.com", "wx.tenpay.com"}));
    }

    void decides_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("allowed");
        // clang-format off
        QTest::newRow("service host") << "https://console.vantrel.example/pay?x=1" << true;
        // A match below a domain needs the dot: this host ends in .console.vantrel.example, while
        // evilalipay.com further down ends in alipay.com without one.
        QTest::newRow("service subdomain") << "https://cdn.console.vantrel.example/app.ipa" << true;
        QTest::newRow("host in capitals") << "HTTPS://CONSOLE.Vantrel.Example/" << true;
        QTest::newRow("payment domain") << "https://openapi.alipay.com/gateway.do" << true;
        QTest::newRow("payment domain itself") << "https://wx.tenpay.com/cgi-bin" << true;
        QTest::newRow("look-alike suffix") << "https://evilalipay.com/" << false;
        QTest::newRow("look-alike service suffix") << "https://myconsole.vantrel.example/" << false;
        QTest::newRow("allowed name as a prefix") << "https://alipay.com.evil.net/" << false;
        // The text before @ is user info, so the host compared is evil.net.
        QTest::newRow("allowed name in user info") << "https://alipay.com@evil.net/" << false;
        QTest::newRow("http to service") << "http://console.vantrel.example/" << false;
        QTest::newRow("http to payment") << "http://alipay.com/" << false;
        QTest::newRow("other host") << "https://example.org/" << false;
        // The host part, platformapi, is on no list: the scheme alone decides.
        QTest::newRow("alipays scheme") << "alipays://platformapi/startapp?appId=20000067" << true;
        QTest::newRow("alipayqr scheme") << "alipayqr://platformapi/scan" << true;
        QTest::newRow("weixin scheme") << "weixin://wxpay/bizpayurl?pr=abc" << true;
        QTest::newRow("payment scheme in capitals") << "WEIXIN://wxpay/x" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // Without a scheme QUrl reads the text as a relative path, which leaves no host to
        // compare.
        QTest::newRow("no scheme") << "console.vantrel.example/x" << false;
        QTest::newRow("relative path") << "/admin/pay" << false;
        QTest::newRow("https without host") << "https:///path" << false;
        // clang-format on
    }
    void decides()
    {
        QFETCH(QString, link);
        QFETCH(bool, allowed);
        QCOMPARE(SafeLink::allowed(QUrl(link), settingsFor(QStringLiteral("https://console.vantrel.example"))),
                 allowed);
    }

    // Without a configured host no empty domain may match a host that ends in ".".
    void emptyBaseHostAllowsNothingExtra()
    {
        Settings s = settingsFor(QString());
        // The empty entry now comes from the payment list as well as from the missing service
        // host.
        s.paymentDomains.append(QString());
        QVERIFY(!SafeLink::allowed(QUrl(QStringLiteral("https://anything.")), s));
        QVERIFY(SafeLink::allowed(QUrl(QStringLiteral("https://m.alipay.com/")), s));
    }
};

QTEST_GUILESS_MAIN(TestSafeLink)
#include "tst_safelink.moc"
