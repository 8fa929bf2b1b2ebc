#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

/// The app's mark for `AppMark`, as "image://appmark/light" and "image://appmark/dark", decoded once into the
/// form a texture is made from. Read as a file, the mark took several milliseconds out of the launch splash:
/// Qt first asks every image plugin whether it reads the file, then decodes it and converts it.
/// Every engine that shows `AppMark` installs the provider.
class AppMarkImages : public QQuickImageProvider
{
public:
    AppMarkImages();

    /// Serves the mark in `engine`.
    static void install(QQmlEngine &engine);

    /// Starts decoding the mark of one scheme on a thread of its own, so that the first screen that shows it
    /// finds it ready; a request made meanwhile waits for it. Call once the application object exists.
    static void preload(bool dark);

    /// The mark of one scheme, scaled to fit `requestedSize` when one is given; a null image for any other id.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
