#pragma once
// The few HTML pages of the administration site: sign-in, the pages that carry the CSRF meta tag, alert
// pages for refused forms, and the import preview.

#include <QString>
#include <QStringList>

namespace devbackend {

// The sign-in form; an alert box above it when a message is given.
[[nodiscard]] QString loginPage(const QString &alert, const QString &username);

// An administration page with the session's CSRF token in <meta name="csrf-token">.
[[nodiscard]] QString adminPage(const QString &title, const QByteArray &csrf, const QString &bodyHtml);

// A page whose first alert box carries the message (the console reads it as the reason).
[[nodiscard]] QString alertPage(const QString &title, const QString &message);

struct ImportPreview {
    int importable = 0;
    int duplicates = 0;
    int invalid = 0;
    QStringList sample;
    QString softwareName;
    QString durationText;
};

// The preview of an import; its confirm button reads "确认导入 <n> 条".
[[nodiscard]] QString importPreviewPage(const QByteArray &csrf, const ImportPreview &preview,
                                        const QStringList &hiddenFieldsHtml);

} // namespace devbackend
