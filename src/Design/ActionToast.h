#pragma once

#include "APIError.h"
#include "ToastCenter.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <exception>

/// What a row action (a switch, a deletion) reports: its text, and whether it ended in a lost sign-in.
struct ActionResult {
    QString text;
    bool lostSignIn = false;
};

/// Whether the error is the back end's refusal of the session.
[[nodiscard]] inline bool isLostSignIn(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.isNotAuthenticated();
    } catch (...) {
        return false;
    }
}

/**
 * Shows a row action's text as an info toast when it ends. The toast center outlives the screen, so the
 * text shows even when the screen went meanwhile; after a lost sign-in the shell's expiry message stays.
 */
inline QCoro::Task<> toastWhenDone(QPointer<ToastCenter> toast, QCoro::Task<ActionResult> task)
{
    const ActionResult result = co_await std::move(task);
    if (toast && !result.lostSignIn)
        toast->show(result.text, ToastStyle::Info);
}
