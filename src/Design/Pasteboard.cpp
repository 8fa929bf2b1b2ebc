#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
Pasteboard::Writer &writerSlot()
{
    static Pasteboard::Writer writer;
    return writer;
}
} // namespace

Pasteboard::Pasteboard(QObject *parent) : QObject(parent) {}

void Pasteboard::copy(const QString &text) { copyText(text); }

void Pasteboard::copyText(const QString &text)
{
    if (const Writer &w = writerSlot()) {
        w(text);
        return;
    }
    // A program without a GUI (a test, say) has no clipboard; asking for it would only print a warning.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void Pasteboard::setWriter(Writer writer) { writerSlot() = std::move(writer); }
