#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

/// The app's mark for `AppMark`, as "image://appmark/light" and "image://appmark/dark". Both are decoded ahead,
/// on a thread of their own, into the form a texture is made from: decoded on the main thread, the mark took
/// several milliseconds out of the launch splash (Qt asks every image plugin to identify the file, then decodes
/// and converts it). Every engine that shows `AppMark` installs the provider.
class AppMarkImages : public QQuickImageProvider
{
public:
    AppMarkImages();

    /// Starts decoding; the first request waits for it. Calls after the first do nothing.
    static void prepare();
    /// Serves the mark in `engine`.
    static void install(QQmlEngine &engine);

    /// The mark of one scheme, scaled to fit `requestedSize` when one is given; a null image for any other id.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
