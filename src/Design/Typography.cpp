#include "Typography.h"

#include "Symbols.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {
// Debian's fonts-noto-cjk; both carry Latin glyphs drawn to match their Chinese ones.
constexpr auto Text = "Noto Sans CJK SC";
constexpr auto Mono = "Noto Sans Mono CJK SC";
} // namespace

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
    // Adding a font drops every font already loaded: the icon font goes in before any text is laid out.
    (void)Symbols::ensureFontLoaded();
    QFont font = QGuiApplication::font();
    font.setFamilies({textFamily()});
    QGuiApplication::setFont(font);
}
