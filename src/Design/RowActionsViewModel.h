#pragma once

#include "ActionToast.h"
#include "LoadableViewModel.h"
#include "ToastCenter.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

/**
 * A list screen's model whose rows carry actions (a switch, a deletion): the row whose write is in flight,
 * where the results are shown, and the one way such a write runs.
 */
class RowActionsViewModel : public LoadableViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RowActionsViewModel is the base of the list screens' models")
    /// The id whose write is in flight; undefined when none.
    Q_PROPERTY(QVariant busyID READ busyIDForQml NOTIFY busyIDChanged)
    /// Where the results of the row actions are shown.
    Q_PROPERTY(ToastCenter *toast READ toast WRITE setToast NOTIFY toastChanged)

public:
    using LoadableViewModel::LoadableViewModel;

    [[nodiscard]] std::optional<qint64> busyID() const { return m_busyID; }
    [[nodiscard]] QVariant busyIDForQml() const;
    [[nodiscard]] ToastCenter *toast() const { return m_toast; }
    void setToast(ToastCenter *toast);

Q_SIGNALS:
    void busyIDChanged();
    void toastChanged();

protected:
    /**
     * Runs the row's write: the row is busy until the write failed or the list reloaded after it. A failure
     * goes to handle() and is described with the fallback; a lost sign-in or a cancellation is silent.
     */
    QCoro::Task<ActionResult> runRowWrite(qint64 id, QCoro::Task<> write, QString done, QString fallback);
    /// Runs the action and shows its text as an info toast when it ends.
    void toastWhenDone(QCoro::Task<ActionResult> action) { ::toastWhenDone(m_toast, std::move(action)); }

    /// A write whose reply is not read.
    template<typename T>
    static QCoro::Task<> ignoringReply(QCoro::Task<T> write)
    {
        co_await std::move(write);
    }

private:
    void setBusyID(std::optional<qint64> id);

    std::optional<qint64> m_busyID;
    QPointer<ToastCenter> m_toast;
};
