#include "AppMarkImages.h"

#include <QImageReader>
#include <QQmlEngine>

#include <future>
#include <mutex>

namespace {
struct Marks {
    QImage light;
    QImage dark;
};

QImage decode(const QString &path)
{
    // The format is known, so no image plugin is asked to identify the file.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::shared_future<Marks> &marks()
{
    static std::shared_future<Marks> decoded;
    return decoded;
}
} // namespace

AppMarkImages::AppMarkImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void AppMarkImages::prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        marks() = std::async(std::launch::async, [] {
                      return Marks{decode(QStringLiteral(":/assets/AppMark.png")), decode(QStringLiteral(":/assets/AppMark-dark.png"))};
                  }).share();
    });
}

void AppMarkImages::install(QQmlEngine &engine)
{
    prepare();
    engine.addImageProvider(QStringLiteral("appmark"), new AppMarkImages);
}

QImage AppMarkImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    prepare();
    QImage image;
    if (id == QLatin1String("light"))
        image = marks().get().light;
    else if (id == QLatin1String("dark"))
        image = marks().get().dark;
    if (!image.isNull() && requestedSize.isValid() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}
