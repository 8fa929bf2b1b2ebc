#include "Settings.h"
#include "Typography.h"
#include "VantrelAdminApp.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const Settings settings = Settings::fromBuild();
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelAdmin"));
    QCoreApplication::setApplicationVersion(settings.appVersion);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Typography::apply();

    VantrelAdminApp root(settings);
    QQmlApplicationEngine engine;
    if (!root.load(engine))
        return 1;
    return app.exec();
}
