#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

/// One file part of a multipart post.
struct MultipartFile {
    QString fieldName;
    QString fileName;
    QString mimeType;
    QByteArray data;
};

/// How the client's requests are written: query and form encoding, multipart and JSON bodies, and the check
/// on values that go into a header.
namespace api_encoding {

using Fields = QMap<QString, QString>;

/// "name=value&…" with every name and value encoded as formComponent does.
[[nodiscard]] QByteArray formEncode(const Fields &fields);
/// "name=value&…" for a URL's query; "+" and "&" are encoded, since servers read a bare "+" as a space.
[[nodiscard]] QByteArray queryEncode(const Fields &query);

/// A multipart/form-data body and the Content-Type that names its boundary.
struct Multipart {
    QByteArray contentType;
    QByteArray body;
};
/// The fields first, then the files, under a fresh boundary.
[[nodiscard]] Multipart multipart(const Fields &fields, const QList<MultipartFile> &files);

/// The compact JSON text of a write's body.
[[nodiscard]] QByteArray jsonBody(const QJsonObject &object);
/// The text as a JSON string literal, quotes included; throws APIError when it cannot be serialized.
[[nodiscard]] QString jsonEscape(const QString &text);

/// Whether a value taken from a reply may go into a request header: not empty, visible ASCII only
/// (0x21 to 0x7E), so it can neither end the header nor start another.
[[nodiscard]] bool isHeaderSafe(QStringView value);
/// The CSRF token as a header value; throws the lookup's failure for one that may not be sent.
[[nodiscard]] QByteArray tokenHeader(const QString &token);

} // namespace api_encoding
