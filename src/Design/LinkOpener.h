#pragma once

#include <QObject>
#include <QStringView>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ToastCenter;

/// Opens outside links, but only those the allow-check accepts. Both the check and the opener can be
/// replaced; without a check every link is refused, so nothing opens until the allow-list is wired in.
class LinkOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using AllowCheck = std::function<bool(const QUrl &)>;
    using Opener = std::function<bool(const QUrl &)>;

    explicit LinkOpener(QObject *parent = nullptr);

    /// True when the link was allowed and handed to the system.
    Q_INVOKABLE bool open(const QUrl &url);
    /// Whether the allow-check accepts the link (nothing is opened).
    [[nodiscard]] Q_INVOKABLE bool allows(const QUrl &url) const;

    static bool openUrl(const QUrl &url);
    [[nodiscard]] static bool isAllowed(const QUrl &url);

    /// The allow-check every link must pass; an empty check refuses every link.
    static void setAllowCheck(AllowCheck check);
    /// Replaces the system opener (QDesktopServices); an empty opener restores it.
    static void setOpener(Opener opener);
};

/// Opens a link a button of the console offers (a payment page, the shop, an update) and says so when it cannot:
/// a link the allow-check refuses is not opened and `refusedText` is shown; one the system could not open (a
/// machine without a web browser) goes on the pasteboard and `failedText` tells the user it is there. Both are
/// error toasts. True when the link was handed to the system.
bool openLink(const QUrl &url, QStringView refusedText, QStringView failedText);
