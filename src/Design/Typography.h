#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The interface's two typefaces, chosen here and nowhere else. One family draws Latin and Chinese alike,
/// so letters and digits beside Chinese share its shapes and line height; `mono` is its monospaced sibling,
/// for versions, counts and keys. Where a family is not installed, the platform's own default stands in.
class Typography : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString mono READ mono CONSTANT)

public:
    explicit Typography(QObject *parent = nullptr);

    [[nodiscard]] static QString textFamily();
    [[nodiscard]] static QString monoFamily();

    /// Starts reading the system's font configuration on a thread of its own, so that it is done by the
    /// time the first text needs it. Call first thing at start-up; without it, apply() reads it itself.
    static void prepare();

    /// Makes the text family the application's default font, which every Text and control inherits.
    /// Call once the application object exists and before a QML engine loads.
    static void apply();

    /// Opens the text family's regular and semibold faces, which the first screens draw with, so that
    /// making them does not wait for it. Call after apply(), while the main thread would otherwise wait.
    static void openFaces();

    /// Lays out a text at each size and weight the splash and the sign-in screen draw, so that making
    /// them finds those fonts matched and shaped. Call after openFaces(), while the main thread would
    /// otherwise wait for the window to compile.
    static void warmUp();

    [[nodiscard]] QString family() const { return textFamily(); }
    [[nodiscard]] QString mono() const { return monoFamily(); }
};
