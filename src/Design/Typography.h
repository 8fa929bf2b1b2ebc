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

    /// Makes the text family the application's default font, which every Text and control inherits.
    /// Call once the application object exists and before a QML engine loads.
    static void apply();

    [[nodiscard]] QString family() const { return textFamily(); }
    [[nodiscard]] QString mono() const { return monoFamily(); }
};
