#include "Typography.h"

#include "Symbols.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace {
// Debian's fonts-noto-cjk; both carry Latin glyphs drawn to match their Chinese ones.
constexpr auto Text = "Noto Sans CJK SC";
constexpr auto Mono = "Noto Sans Mono CJK SC";

/// The thread that reads the font configuration; joined before any font is used, or at exit.
struct ConfigLoader {
    std::thread thread;
    ~ConfigLoader() { wait(); }
    void wait()
    {
        if (thread.joinable())
            thread.join();
    }
};

ConfigLoader &configLoader()
{
    static ConfigLoader loader;
    return loader;
}
} // namespace

void Typography::prepare()
{
    static std::once_flag once;
    // Parsing the configuration and loading the font caches takes several milliseconds; Qt's font database
    // finds it loaded. FcInit is safe to call from any thread, and again.
    std::call_once(once, [] { configLoader().thread = std::thread([] { FcInit(); }); });
}

Typography::Typography(QObject *parent)
    : QObject(parent)
{
}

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
    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
        QFont font = QGuiApplication::font();
        font.setWeight(weight);
        (void)QFontMetricsF(font).height();
    }
}
