#include "QRCodeView.h"
#include "VantrelAdminApp.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

#include <zbar.h>

#include <memory>

namespace {

/// Every QR code a real decoder finds in the image, as the bytes it holds.
QList<QByteArray> decodeAll(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(gray.width() * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());

    const std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), &zbar::zbar_image_scanner_destroy);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The bytes as they are, without guessing a text encoding.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    const std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> img(zbar::zbar_image_create(),
                                                                                       &zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(img.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(img.get(), unsigned(gray.width()), unsigned(gray.height()));
    zbar::zbar_image_set_data(img.get(), pixels.constData(), unsigned(pixels.size()), nullptr);
    QList<QByteArray> found;
    if (zbar::zbar_scan_image(scanner.get(), img.get()) <= 0)
        return found;
    for (const zbar::zbar_symbol_t *s = zbar::zbar_image_first_symbol(img.get()); s; s = zbar::zbar_symbol_next(s))
        found.append(QByteArray(zbar::zbar_symbol_get_data(s), int(zbar::zbar_symbol_get_data_length(s))));
    return found;
}

/// The scan-to-pay sheet at phone size with the payload, drawn by the scene graph into an image.
struct SheetScene {
    QQuickView view;
    QSignalSpy frames{&view, &QQuickWindow::frameSwapped};
    std::unique_ptr<QQuickItem> sheet;

    explicit SheetScene(const QString &payload, int codeSide = 232)
    {
        VantrelAdminApp::setUpEngine(*view.engine());
        view.resize(390, 844);
        QQmlComponent component(view.engine());
        component.setData(QByteArray(R"(
            import QtQuick
            import Vantrel
            CheckoutQRSheet { width: 390; height: 844 })"),
                          QUrl());
        sheet.reset(
            qobject_cast<QQuickItem *>(component.createWithInitialProperties({{QStringLiteral("payload"), payload}})));
        if (!sheet)
            qFatal("%s", qPrintable(component.errorString()));
        sheet->setParentItem(view.contentItem());
        if (codeSide != 232) {
            QQuickItem *code = this->code();
            code->setSize(QSizeF(codeSide, codeSide));
        }
        view.show();
    }

    [[nodiscard]] QQuickItem *find(const char *name) const
    {
        return sheet->findChild<QQuickItem *>(QLatin1String(name));
    }
    [[nodiscard]] QQuickItem *code() const { return find("qrCode"); }

    /// The sheet as drawn, once the window has shown its first frame.
    QImage grab()
    {
        if (!QTest::qWaitForWindowExposed(&view) || !QTest::qWaitFor([this] { return !frames.isEmpty(); }))
            return {};
        return view.grabWindow();
    }
};

} // namespace

/// The payment QR code: what a real decoder reads back from the drawn sheet, sharp modules, and the
/// fallback for a link too long for a code.
class TestBillingQRCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesBackToThePayload_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("side");
        // clang-format off
        QTest::newRow("WeChat Pay link") << "weixin://wxpay/bizpayurl?pr=VT20240501123000ABCD" << 232;
        QTest::newRow("alipay app link") << "alipays://platformapi/startapp?saId=10000007&qrcode=https%3A%2F%2Fqr.alipay.com%2Fbax01234" << 232;
        QTest::newRow("UTF-8 text") << QStringLiteral("付款码：订单 VT-001 · ¥19.90") << 232;
        QTest::newRow("long link, small frame")
            << QStringLiteral("https://pay.example/checkout?no=") + QString(600, u'7') << 232;
        QTest::newRow("odd frame size") << "weixin://wxpay/bizpayurl?pr=odd" << 101;
        // clang-format on
    }

    void decodesBackToThePayload()
    {
        QFETCH(QString, payload);
        QFETCH(int, side);
        SheetScene scene(payload, side);
        QVERIFY(scene.code()->property("valid").toBool());
        QVERIFY(!scene.find("qrFailed")->isVisible());
        const QImage image = scene.grab();
        QVERIFY(!image.isNull());
        QCOMPARE(decodeAll(image), QList<QByteArray>{payload.toUtf8()});
    }

    // Each module is whole device pixels of pure black or white: no smoothing at the edges, whatever the size.
    void modulesHaveSharpEdges_data()
    {
        QTest::addColumn<int>("side");
        // clang-format off
        QTest::newRow("232") << 232;
        QTest::newRow("101") << 101;
        QTest::newRow("77") << 77;
        // clang-format on
    }

    void modulesHaveSharpEdges()
    {
        QFETCH(int, side);
        SheetScene scene(QStringLiteral("weixin://wxpay/bizpayurl?pr=sharp"), side);
        const QImage image = scene.grab().convertToFormat(QImage::Format_RGB32);
        QQuickItem *code = scene.code();
        const QRectF area = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
        const int modules = code->property("moduleCount").toInt();
        QVERIFY(modules >= 21);
        int dark = 0;
        for (int y = int(area.top()); y < int(area.bottom()); ++y) {
            for (int x = int(area.left()); x < int(area.right()); ++x) {
                const QRgb p = image.pixel(x, y);
                QVERIFY2(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255),
                         qPrintable(QStringLiteral("grey pixel at %1,%2").arg(x).arg(y)));
                dark += p == qRgb(0, 0, 0);
            }
        }
        const int module = side / modules; // device pixels per module at ratio 1
        QCOMPARE(dark % (module * module), 0);
    }

    void tooLongForACodeShowsTheFallback()
    {
        // Beyond what level M holds in the largest version (2331 bytes).
        const QString payload = QStringLiteral("weixin://wxpay/bizpayurl?pr=") + QString(2400, u'x');
        QVERIFY(!QRCodeView::encode(payload.toUtf8()));
        SheetScene scene(payload);
        QVERIFY(!scene.code()->property("valid").toBool());
        QQuickItem *fallback = scene.find("qrFailed");
        QVERIFY(fallback->isVisible());
        QCOMPARE(fallback->property("text").toString(), QStringLiteral("二维码生成失败，请改用其他支付方式"));
        QCOMPARE(fallback->property("color").value<QColor>(), QColor(Qt::black));
        QVERIFY(decodeAll(scene.grab()).isEmpty());
    }

    void levelIsM()
    {
        // Version 2 holds 32 bytes at level L, 26 at M, 20 at Q: 26 bytes stay in version 2 (25 modules)
        // only at L or M, and 27 bytes go to version 3 (29 modules) at M but not at L.
        QCOMPARE(QRCodeView::encode(QByteArray(26, 'a'))->size, 25);
        QCOMPARE(QRCodeView::encode(QByteArray(27, 'a'))->size, 29);
        QVERIFY(!QRCodeView::encode(QByteArray()));
    }
};

QTEST_MAIN(TestBillingQRCode)
#include "tst_billing_qrcode.moc"
