#pragma once

#include "PendingConfirmation.h"
#include "SheetHandOff.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * What the view state of a list screen with row actions shares: the row of the quick-action sheet, the row
 * waiting for its delete confirmation, and the hand-off from a closing sheet to the next, which is dropped
 * with the screen. A row is the screen's record in a QVariant, as QML hands it in.
 */
class RowScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RowScreenState is the base of the list screens' view states")
    Q_PROPERTY(SheetHandOff *handOff READ handOff CONSTANT)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY pendingDeleteChanged)
    Q_PROPERTY(bool actionsOpen READ actionsOpen NOTIFY actionTargetChanged)
    /// The row of the quick-action sheet, or null.
    Q_PROPERTY(QVariant actionTarget READ actionTarget NOTIFY actionTargetChanged)

public:
    explicit RowScreenState(QObject *parent = nullptr);

    [[nodiscard]] SheetHandOff *handOff() const { return m_handOff; }
    [[nodiscard]] bool confirmingDelete() const { return m_pendingDelete.isPending(); }
    [[nodiscard]] bool actionsOpen() const { return m_actionTarget.isValid(); }
    [[nodiscard]] QVariant actionTarget() const { return m_actionTarget; }

    // The sheets going away, however they were closed.
    Q_INVOKABLE void dismissDelete();
    Q_INVOKABLE void dismissActions();
    /// The delete confirmation's confirm button: deletes the row and toasts the outcome.
    Q_INVOKABLE void confirmDelete();
    /// The quick-action sheet closes; the delete confirmation opens once it has gone.
    Q_INVOKABLE void quickDelete();

Q_SIGNALS:
    void pendingDeleteChanged();
    void actionTargetChanged();

protected:
    /// The delete confirmation for the row.
    void askDeleteRow(QVariant row);
    /// The quick-action sheet for the row.
    void showActionsFor(QVariant row);
    /// Takes the quick sheet's row (null when none) and closes it.
    QVariant takeActionTarget();
    /// takeActionTarget() as the screen's record; none when the sheet had no row.
    template<typename T> std::optional<T> takeActionTargetAs()
    {
        const QVariant target = takeActionTarget();
        return target.isValid() ? std::optional<T>(target.value<T>()) : std::nullopt;
    }
    /// Deletes the confirmed row through the screen's model.
    virtual void deleteRow(const QVariant &row) = 0;

private:
    SheetHandOff *m_handOff = nullptr;
    PendingConfirmation<QVariant> m_pendingDelete;
    QVariant m_actionTarget;
};
