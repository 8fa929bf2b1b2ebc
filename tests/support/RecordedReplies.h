#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

/// Replies recorded as files under tests/data/records/, read the way a decoder gets them (any JSON value).
namespace recorded {

[[nodiscard]] inline QString path(const QString &name)
{
    return QStringLiteral(VANTREL_TEST_DATA_DIR "/records/") + name;
}

/// The bytes of a recorded reply; a missing file stops the test program.
[[nodiscard]] inline QByteArray bytes(const QString &name)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recorded reply %s", qPrintable(name));
    return file.readAll();
}

/// A recorded reply as a JSON value; a file that is not JSON stops the test program.
[[nodiscard]] inline QJsonValue json(const QString &name)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes(name) + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("recorded reply %s is not JSON: %s", qPrintable(name), qPrintable(error.errorString()));
    return doc.array().at(0);
}

/// Every reply of a folder, as (case name, bytes): the file name without ".json", dashes read as blanks.
/// An empty folder stops the test program, so a table can never run without its rows.
[[nodiscard]] inline QList<QPair<QString, QByteArray>> folder(const QString &name)
{
    QList<QPair<QString, QByteArray>> cases;
    const QFileInfoList files = QDir(path(name)).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        cases.append({file.completeBaseName().replace(u'-', u' '), bytes(name + u'/' + file.fileName())});
    if (cases.isEmpty())
        qFatal("no recorded replies in %s", qPrintable(name));
    return cases;
}

} // namespace recorded
