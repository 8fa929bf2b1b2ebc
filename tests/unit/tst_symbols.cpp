#include "AppTab.h"
#include "Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtTest>

#include <thread>

namespace {

QString sourceRoot() { return QDir(QStringLiteral(VANTREL_TEST_DATA_DIR "/../..")).absolutePath(); }

QStringList qmlFiles(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        QDirIterator it(sourceRoot() + u'/' + folder, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

// The string literals of the expression that follows a property name, up to the end of that value.
QStringList literalsOfValue(const QString &line, qsizetype from)
{
    qsizetype end = from;
    bool inString = false;
    for (; end < line.size(); ++end) {
        const QChar c = line.at(end);
        if (c == u'"')
            inString = !inString;
        else if (!inString && (c == u',' || c == u'}' || c == u';'))
            break;
    }
    static const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
    QStringList out;
    for (auto m = literal.globalMatch(line.mid(from, end - from)); m.hasNext();)
        out << m.next().captured(1);
    return out;
}

struct Use {
    QString name;
    QString where;
};

// Every symbol name a QML source hands to the kit: icon:/symbol: values, SymbolImage names,
// Symbols.ligature arguments, and any dotted lower-case literal (the shape of a symbol name).
QList<Use> symbolUses(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression iconProperty(QStringLiteral("\\b(icon|symbol)\\s*:\\s*"));
    static const QRegularExpression nameProperty(QStringLiteral("\\bname\\s*:\\s*"));
    static const QRegularExpression ligatureCall(QStringLiteral("Symbols\\.ligature\\(\\s*\"([^\"]*)\""));
    static const QRegularExpression dotted(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)+)\""));
    static const QRegularExpression symbolName(QStringLiteral("^[a-z][a-z0-9.]*$"));

    QList<Use> uses;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    int symbolImageDepth = -1;
    int depth = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString where = QStringLiteral("%1:%2").arg(QDir(sourceRoot()).relativeFilePath(path)).arg(i + 1);
        QStringList names;
        for (auto m = iconProperty.globalMatch(line); m.hasNext();)
            names << literalsOfValue(line, m.next().capturedEnd());
        if (line.contains(QLatin1String("SymbolImage")) && line.contains(u'{'))
            symbolImageDepth = depth;
        if (symbolImageDepth >= 0 || line.contains(QLatin1String("SymbolImage"))) {
            for (auto m = nameProperty.globalMatch(line); m.hasNext();)
                names << literalsOfValue(line, m.next().capturedEnd());
        }
        for (auto m = ligatureCall.globalMatch(line); m.hasNext();)
            names << m.next().captured(1);
        for (auto m = dotted.globalMatch(line); m.hasNext();)
            names << m.next().captured(1);
        depth += int(line.count(u'{')) - int(line.count(u'}'));
        if (symbolImageDepth >= 0 && depth <= symbolImageDepth)
            symbolImageDepth = -1;
        for (const QString &n : std::as_const(names)) {
            if (symbolName.match(n).hasMatch())
                uses.append({n, where});
        }
    }
    return uses;
}

} // namespace

/// The symbol layer: every name is drawable, and every name the QML sources use is mapped.
class TestSymbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As at start-up: the font is read ahead on another thread, and what is loaded is what it read.
        std::thread([] { Symbols::readFontAhead(); }).join();
        QVERIFY2(!Symbols::ensureFontLoaded().isEmpty(), "the icon font is not in the resources");
    }

    // The system may carry the same icon family (Debian does, as WOFF2); what is drawn is still the bundled file.
    void theBundledFontIsTheOneDrawn()
    {
        const QString family = Symbols::ensureFontLoaded();
        QCOMPARE(family, QStringLiteral("Vantrel Glyphs"));
        QFont font(family);
        font.setPixelSize(24);
        QCOMPARE(QFontInfo(font).family(), family);
        const QByteArray names = QRawFont::fromFont(font).fontTable("name");
        QVERIFY(names.contains(QByteArray("\0V\0a\0n\0t\0r\0e\0l\0 \0G\0l\0y\0p\0h\0s", 28)));
        QVERIFY(!names.contains("Material"));
    }

    void renamingLeavesOtherFilesAlone_data()
    {
        QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray font = file.readAll();
        QTest::addColumn<QByteArray>("bytes");
        // clang-format off
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a font") << QByteArray("Material Icons, but no tables");
        // clang-format on
        // The table directory still names a name table, and the file ends inside it.
        const qsizetype entry = font.indexOf("name");
        QVERIFY(entry > 0 && entry < 12 + 16 * 64);
        const qsizetype nameTable = qFromBigEndian<quint32>(font.constData() + entry + 8);
        QTest::newRow("cut short") << font.left(nameTable + 40);
    }
    void renamingLeavesOtherFilesAlone()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(Symbols::withOwnFamily(bytes), bytes);
    }

    // A ligature the font does not know would be drawn as its letters.
    void everyMappedLigatureIsOneGlyph()
    {
        QFont font(Symbols::ensureFontLoaded());
        font.setPixelSize(24);
        QStringList ligatures;
        for (const QString &name : Symbols::names())
            ligatures << Symbols::ligatureFor(name);
        ligatures << Symbols().ligature(QStringLiteral("no.such.symbol"));
        QStringList broken;
        for (const QString &lig : std::as_const(ligatures)) {
            QTextLayout layout(lig, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int glyphs = 0;
            bool missing = false;
            for (const QGlyphRun &run : layout.glyphRuns()) {
                glyphs += int(run.glyphIndexes().size());
                missing = missing || run.glyphIndexes().contains(0);
            }
            if (glyphs != 1 || missing)
                broken << lig;
        }
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("not single glyphs: ") + broken.join(u' ')));
    }

    void lookupTellsMappedFromUnmapped()
    {
        QCOMPARE(Symbols::ligatureFor(QStringLiteral("xmark")), QStringLiteral("close"));
        QVERIFY(Symbols::isMapped(QStringLiteral("square.grid.2x2")));
        QVERIFY(!Symbols::isMapped(QStringLiteral("Xmark")));
        QVERIFY(Symbols::ligatureFor(QStringLiteral("not.a.symbol")).isEmpty());
        // Drawn, but visibly wrong, so a screenshot shows the gap.
        QCOMPARE(Symbols().ligature(QStringLiteral("not.a.symbol")), QStringLiteral("help_outline"));
        QVERIFY(Symbols().ligature(QString()).isEmpty());
    }

    void theScannerFindsSymbolUses()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Probe.qml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Item {\n"
                "    IconAction { icon: \"arrow.clockwise\"; tint: Palette.mint }\n"
                "    property var rows: [{ icon: on ? \"eye\" : \"eye.slash\", title: \"copy\", role: \"cancel\" }]\n"
                "    SymbolImage {\n"
                "        name: \"xmark\"\n"
                "    }\n"
                "    Text { text: \"abc\" }\n"
                "    property string n: \"doc.on.doc\"\n"
                "}\n");
        f.close();
        QStringList found;
        for (const Use &u : symbolUses(path))
            found << u.name;
        found.removeDuplicates();
        found.sort();
        QCOMPARE(found, (QStringList{"arrow.clockwise", "doc.on.doc", "eye", "eye.slash", "xmark"}));
    }

    void everySymbolUsedInTheQmlSourcesIsMapped()
    {
        const QStringList files = qmlFiles({QStringLiteral("src")});
        QVERIFY(!files.isEmpty());
        QStringList unmapped;
        int uses = 0;
        for (const QString &file : files) {
            for (const Use &u : symbolUses(file)) {
                ++uses;
                if (!Symbols::isMapped(u.name))
                    unmapped << QStringLiteral("%1 \"%2\"").arg(u.where, u.name);
            }
        }
        QVERIFY(uses > 0);
        QVERIFY2(unmapped.isEmpty(), qPrintable(QStringLiteral("unmapped symbols:\n") + unmapped.join(u'\n')));
    }

    // The tab bar's symbols come from the C++ tab table, which the scan of the QML sources does not see.
    void everySymbolNamedInCppIsMapped()
    {
        QStringList unmapped;
        for (const AppTab::Value tab : AppTab::allCases()) {
            if (!Symbols::isMapped(AppTab::symbol(tab)))
                unmapped << QStringLiteral("tab %1 \"%2\"").arg(AppTab::rawValue(tab), AppTab::symbol(tab));
        }
        QVERIFY2(unmapped.isEmpty(), qPrintable(QStringLiteral("unmapped symbols:\n") + unmapped.join(u'\n')));
    }

    // QtQuick has a type of its own called Palette; whichever module is imported first wins, and a
    // file that imports QtQuick first reads every Palette colour as undefined without an error.
    void everyFileThatUsesPaletteImportsVantrelFirst()
    {
        static const QRegularExpression importLine(QStringLiteral("^\\s*import\\s+([A-Za-z.]+)"));
        QStringList wrong;
        for (const QString &file : qmlFiles({QStringLiteral("src"), QStringLiteral("tests")})) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
            const QString text = QString::fromUtf8(f.readAll());
            if (!text.contains(QLatin1String("Palette.")))
                continue;
            QString first;
            for (const QString &line : text.split(u'\n')) {
                const auto m = importLine.match(line);
                if (m.hasMatch()) {
                    first = m.captured(1);
                    break;
                }
            }
            if (first != QLatin1String("Vantrel"))
                wrong << QDir(sourceRoot()).relativeFilePath(file);
        }
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("import Vantrel before QtQuick in:\n") + wrong.join(u'\n')));
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
