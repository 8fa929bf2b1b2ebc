#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

/// Bytes as UTF-8, or none when they are not valid UTF-8 (QString::fromUtf8 would replace bad bytes silently).
[[nodiscard]] inline std::optional<QString> decodeUtf8Strict(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end is an error, not state kept for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

/// Bytes as UTF-8, "" when they are not valid UTF-8.
[[nodiscard]] inline QString decodeUtf8OrEmpty(const QByteArray &bytes)
{
    return decodeUtf8Strict(bytes).value_or(QString());
}
