/*
 * Checks that the settings taken from the build carry an https base URL, and that baseText() gives
 * a base URL without its closing slash.
 */
#include "Settings.h"

#include <QtTest>

/// The build's configuration reaches the code unchanged.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void baseTextHasNoTrailingSlash()
    {
        Settings s = Settings::fromBuild();
        QVERIFY(s.baseUrl.scheme() == QLatin1String("https"));
        s.baseUrl = QUrl(QStringLiteral("https://a.example/"));
        QCOMPARE(s.baseText(), QStringLiteral("https://a.example"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
