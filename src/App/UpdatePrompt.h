#pragma once

#include "Settings.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The update prompt's download rule and its fixed sizes.
class UpdatePrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr const char16_t *CopiedText = u"更新链接无法直接打开，已复制到剪贴板";

    /// What the download button does with an update link.
    struct Decision {
        enum Kind { Open, Copy, Nothing };
        Kind kind = Nothing;
        QUrl url;     ///< the link to open
        QString text; ///< the text to copy
    };

    explicit UpdatePrompt(QObject *parent = nullptr);

    /**
     * An absolute http(s) link as it parses, or a link beginning with "/" on the base URL (its query and
     * fragment kept as they are); none for anything else.
     */
    [[nodiscard]] static std::optional<QUrl> resolveLink(const QString &raw, const QUrl &baseUrl);
    /// Open an allowed link; else copy the refused link, or the raw text when nothing resolved.
    [[nodiscard]] static Decision decide(const QString &updateURL, const Settings &settings);

    /// The download button: opens the link, or copies it and says so.
    Q_INVOKABLE void download(const QString &updateURL);
    /// The sheet's one height: taller when there are release notes (white space counts).
    [[nodiscard]] Q_INVOKABLE static int detentHeight(const QString &updateContent);
};
