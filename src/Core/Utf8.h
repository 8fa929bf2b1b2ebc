#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

/// Valid UTF-8 as exactly the text it carries: QString::fromUtf8 drops a leading U+FEFF, which a card key can hold.
[[nodiscard]] inline QString utf8AsSent(QByteArrayView bytes)
{
    if (bytes.size() < 3 || bytes[0] != '\xef' || bytes[1] != '\xbb' || bytes[2] != '\xbf')
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}
