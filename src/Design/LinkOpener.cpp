/*
 * Passes outside links through one process-wide allow-check before they reach the replaceable
 * opener or, when none is set, the desktop's. The instance methods forward to the static ones, so
 * QML and C++ share both slots. openLink adds the user's feedback on top.
 */
#include "LinkOpener.h"

#include "Pasteboard.h"
#include "ToastCenter.h"

#include <QDesktopServices>

namespace {
LinkOpener::AllowCheck &allowSlot()
{
    static LinkOpener::AllowCheck check;
    return check;
}

LinkOpener::Opener &openerSlot()
{
    static LinkOpener::Opener opener;
    return opener;
}
} // namespace

LinkOpener::LinkOpener(QObject *parent) : QObject(parent) {}

bool LinkOpener::open(const QUrl &url) { return openUrl(url); }

bool LinkOpener::allows(const QUrl &url) const { return isAllowed(url); }

bool LinkOpener::isAllowed(const QUrl &url)
{
    const AllowCheck &check = allowSlot();
    // Calling an empty std::function throws, so it is tested before the call.
    return url.isValid() && check && check(url);
}

bool LinkOpener::openUrl(const QUrl &url)
{
    if (!isAllowed(url))
        return false;
    if (const Opener &o = openerSlot())
        return o(url);
    return QDesktopServices::openUrl(url);
}

void LinkOpener::setAllowCheck(AllowCheck check) { allowSlot() = std::move(check); }

void LinkOpener::setOpener(Opener opener) { openerSlot() = std::move(opener); }

bool openLink(const QUrl &url, QStringView refusedText, QStringView failedText)
{
    const auto tell = [](QStringView text) { ToastCenter::shared()->show(text.toString(), ToastStyle::Error); };
    if (!LinkOpener::isAllowed(url)) {
        tell(refusedText);
        return false;
    }
    // openUrl asks the check again: a check that changed its answer between the two calls would
    // end here as a failed opening.
    if (!LinkOpener::openUrl(url)) {
        // Without a browser the link would otherwise reach only the terminal; on the pasteboard it can still
        // be opened elsewhere.
        Pasteboard::copyText(url.toString(QUrl::FullyEncoded));
        tell(failedText);
        return false;
    }
    return true;
}
