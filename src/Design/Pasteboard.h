#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

/// The general pasteboard: copies plain text to the system clipboard. Tests swap the writer for a double.
class Pasteboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Writer = std::function<void(const QString &)>;

    explicit Pasteboard(QObject *parent = nullptr);

    /// Puts `text` on the pasteboard as plain text.
    Q_INVOKABLE void copy(const QString &text);
    static void copyText(const QString &text);

    /// Replaces where copied text goes; an empty writer restores the system clipboard.
    static void setWriter(Writer writer);
};
