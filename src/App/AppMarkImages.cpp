#include "AppMarkImages.h"

#include "ThreadTask.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QQmlEngine>

namespace {
QImage decode(const QString &path)
{
    // The format is known, so no image plugin is asked to identify the file.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct Cache {
    QMutex lock;
    QHash<QString, QImage> decoded;
};

Cache &cache()
{
    static Cache cache;
    return cache;
}

/// Each scheme's mark, decoded on first use and kept for every engine.
QImage mark(const QString &id)
{
    Cache &c = cache();
    const QMutexLocker locked(&c.lock);
    const auto found = c.decoded.constFind(id);
    if (found != c.decoded.constEnd())
        return *found;
    QImage image;
    if (id == QLatin1String("light"))
        image = decode(QStringLiteral(":/assets/AppMark.png"));
    else if (id == QLatin1String("dark"))
        image = decode(QStringLiteral(":/assets/AppMark-dark.png"));
    else
        return image;
    c.decoded.insert(id, image);
    return image;
}
} // namespace

AppMarkImages::AppMarkImages() : QQuickImageProvider(QQuickImageProvider::Image) {}

void AppMarkImages::install(QQmlEngine &engine)
{
    engine.addImageProvider(QStringLiteral("appmark"), new AppMarkImages);
}

void AppMarkImages::preload(bool dark)
{
    // The cache is made first, so that it outlives the decoding, which an early exit waits for.
    (void)cache();
    static StartupWork<void> decoding;
    if (!decoding.valid())
        decoding = startOnThread([dark] { (void)mark(dark ? QStringLiteral("dark") : QStringLiteral("light")); });
}

QImage AppMarkImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image = mark(id);
    if (!image.isNull() && requestedSize.isValid() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}
