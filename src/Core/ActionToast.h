#pragma once

#include "APIError.h"
#include "Pasteboard.h"
#include "ToastCenter.h"

#include <QString>

#include <QCoroTask>

#include <exception>

/// What a row action (a switch, a deletion) reports: its text, and whether nothing must be shown for it.
struct ActionResult {
    QString text;
    bool silent = false;
};

/// Whether nothing must be shown for the error: a lost sign-in (the shell's expiry message stays on
/// screen) or a cancelled call.
[[nodiscard]] inline bool isSilentError(const std::exception_ptr &error)
{
    return APIError::isLostSignIn(error) || APIError::isCancellation(error);
}

/**
 * Shows a row action's text as an info toast when it ends. The toast center outlives the screen, so the
 * text shows even when the screen went meanwhile. A silent result shows nothing.
 */
inline QCoro::Task<> toastWhenDone(QCoro::Task<ActionResult> task)
{
    const ActionResult result = co_await std::move(task);
    if (!result.silent)
        ToastCenter::shared()->show(result.text, ToastStyle::Info);
}

/// The one success toast: what a finished write or a copy says. The toast center outlives every screen.
inline void toastSuccess(const QString &text) { ToastCenter::shared()->show(text, ToastStyle::Success); }

/// Puts `text` on the pasteboard and says so as a success toast: every copy button's one way.
inline void copyWithToast(const QString &text, const QString &toastText)
{
    Pasteboard::copyText(text);
    toastSuccess(toastText);
}
