#include "Typography.h"

#include "Symbols.h"
#include "ThreadTask.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace {
// Debian's fonts-noto-cjk; both carry Latin glyphs drawn to match their Chinese ones.
constexpr auto Text = "Noto Sans CJK SC";
constexpr auto Mono = "Noto Sans Mono CJK SC";

/// The reading of the font configuration; waited for before any font is used, or at exit.
StartupWork<void> &configLoader()
{
    static StartupWork<void> loader;
    return loader;
}
} // namespace

void Typography::prepare()
{
    static std::once_flag once;
    // Parsing the configuration and loading the font caches takes several milliseconds; Qt's font database
    // finds it loaded. FcInit is safe to call from any thread, and again. The icon font is read here too.
    std::call_once(once, [] {
        configLoader() = startOnThread([] {
            FcInit();
            Symbols::readFontAhead();
        });
    });
}

Typography::Typography(QObject *parent) : QObject(parent) {}

QString Typography::textFamily()
{
    static const QString family = QFontDatabase::hasFamily(QString::fromLatin1(Text))
                                      ? QString::fromLatin1(Text)
                                      : QGuiApplication::font().family();
    return family;
}

QString Typography::monoFamily()
{
    static const QString family = QFontDatabase::hasFamily(QString::fromLatin1(Mono))
                                      ? QString::fromLatin1(Mono)
                                      : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family;
}

void Typography::apply()
{
    configLoader().wait();
    // Adding a font drops every font already loaded: the icon font goes in before any text is laid out.
    (void)Symbols::ensureFontLoaded();
    QFont font = QGuiApplication::font();
    font.setFamilies({textFamily()});
    QGuiApplication::setFont(font);
}

void Typography::openFaces()
{
    // Opening a face of the CJK family reads its large tables; the font cache keeps it for the texts after.
    // Both open at the size the splash title and the sign-in fields draw, so these engines are used too.
    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(15);
        font.setWeight(weight);
        (void)QFontMetricsF(font).height();
    }
}

void Typography::warmUp()
{
    // Each size and weight is a font engine of its own: its first text matches the font, loads the face's
    // layout tables and shapes. These are the ones the splash and the sign-in screen draw.
    struct Size {
        int pixels;
        QFont::Weight weight;
    };
    static constexpr Size TextSizes[] = {
        {15, QFont::DemiBold}, {20, QFont::DemiBold}, {15, QFont::Normal},
        {13, QFont::Medium},   {12, QFont::Medium},   {11, QFont::Medium},
    };
    static constexpr int SymbolPixels[] = {12, 13, 16};
    const auto layOut = [](const QFont &font, const QString &text) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1000);
        layout.endLayout();
    };
    // The app's name: Latin and Chinese, as both first screens show it.
    const QString name = QStringLiteral("Vantrel网络验证");
    for (const Size &size : TextSizes) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(size.pixels);
        font.setWeight(size.weight);
        layOut(font, name);
    }
    const QString symbols = Symbols::ensureFontLoaded();
    if (symbols.isEmpty())
        return;
    for (const int pixels : SymbolPixels) {
        QFont font = QGuiApplication::font();
        font.setFamily(symbols);
        font.setPixelSize(pixels);
        layOut(font, Symbols::ligatureFor(QStringLiteral("eye")));
    }
}
