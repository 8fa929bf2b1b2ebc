#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

/// The platform symbol names the screens use, each mapped to a ligature of the bundled Material Icons font
/// (under the family "Vantrel Glyphs").
/// `SymbolImage` draws through this map; an unmapped name draws a visible placeholder and warns once.
class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    explicit Symbols(QObject *parent = nullptr);

    /// The ligature for `name`, or an empty text when it is not mapped.
    [[nodiscard]] static QString ligatureFor(const QString &name);
    [[nodiscard]] static bool isMapped(const QString &name);
    /// Every mapped symbol name.
    [[nodiscard]] static QStringList names();

    /// Loads the bundled font once; returns its family (empty when it cannot be loaded). Adding a font drops
    /// every font already loaded, so this runs before the first text is laid out.
    [[nodiscard]] static QString ensureFontLoaded();
    /// Reads the bundled font for ensureFontLoaded() ahead, on any thread, before a QGuiApplication exists
    /// if need be; a call after ensureFontLoaded() does nothing.
    static void readFontAhead();
    /// The font file with its family renamed to one of this app's own. A desktop system may carry the same
    /// family, and Qt would draw with the system's copy instead (Debian's, as WOFF2, takes about 10 ms to
    /// open); a file without those names comes back unchanged.
    [[nodiscard]] static QByteArray withOwnFamily(QByteArray font);

    [[nodiscard]] QString fontFamily() const { return m_family; }
    /// The ligature to draw for `name`; unmapped names fall back to a question mark glyph.
    [[nodiscard]] Q_INVOKABLE QString ligature(const QString &name) const;

private:
    QString m_family;
};
