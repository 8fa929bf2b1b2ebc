#pragma once

#include "Confirmation.h"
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
    /// The delete confirmation of a row.
    Q_PROPERTY(Confirmation *deleteConfirmation READ deleteConfirmation CONSTANT)
    Q_PROPERTY(bool actionsOpen READ actionsOpen NOTIFY actionTargetChanged)
    /// The row of the quick-action sheet, or null.
    Q_PROPERTY(QVariant actionTarget READ actionTarget NOTIFY actionTargetChanged)

public:
    explicit RowScreenState(QObject *parent = nullptr);

    [[nodiscard]] SheetHandOff *handOff() const { return m_handOff; }
    [[nodiscard]] Confirmation *deleteConfirmation() const { return m_deleteConfirmation; }
    [[nodiscard]] bool actionsOpen() const { return m_actionTarget.isValid(); }
    [[nodiscard]] QVariant actionTarget() const { return m_actionTarget; }

    /// The quick-action sheet going away, however it was closed.
    Q_INVOKABLE void dismissActions();
    /// The quick-action sheet closes; the delete confirmation opens once it has gone.
    Q_INVOKABLE void quickDelete();

Q_SIGNALS:
    void actionTargetChanged();

protected:
    /// The delete confirmation for the row; its confirm button deletes it.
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
    /// What the delete confirmation says.
    [[nodiscard]] virtual Confirmation::Prompt deletePrompt() const = 0;
    /// Deletes the confirmed row through the screen's model, which toasts the outcome.
    virtual void deleteRow(const QVariant &row) = 0;

private:
    SheetHandOff *m_handOff = nullptr;
    Confirmation *m_deleteConfirmation = nullptr;
    QVariant m_actionTarget;
};
