#pragma once

#include "CardModels.h"
#include "CardsViewModel.h"
#include "LifetimeGuard.h"
#include "SheetHandOff.h"
#include "ToastCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

/**
 * The card tab's view state: which sheet is up, the command waiting for its confirmation with the keys it
 * addresses and the text typed for it, and what every control and sheet action does to them. The delayed
 * hand-offs from one sheet to the next run on this object's timers: they fire after the first sheet has
 * gone and are dropped with the screen.
 */
class CardsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CardsViewModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool showGenerate READ showGenerate WRITE setShowGenerate NOTIFY showGenerateChanged)
    Q_PROPERTY(bool showImport READ showImport WRITE setShowImport NOTIFY showImportChanged)
    Q_PROPERTY(bool showActions READ showActions WRITE setShowActions NOTIFY showActionsChanged)
    /// The card of the quick-action sheet, or null.
    Q_PROPERTY(QVariant actionTarget READ actionTarget NOTIFY actionTargetChanged)
    /// The card of the detail sheet, or null.
    Q_PROPERTY(QVariant detailCard READ detailCard NOTIFY detailCardChanged)
    Q_PROPERTY(bool hasPendingCommand READ hasPendingCommand NOTIFY pendingCommandChanged)
    /// The CardCommand waiting for confirmation; meaningful while hasPendingCommand.
    Q_PROPERTY(int pendingCommand READ pendingCommandValue NOTIFY pendingCommandChanged)
    Q_PROPERTY(QStringList pendingCommandKeys READ pendingCommandKeys NOTIFY pendingCommandChanged)
    Q_PROPERTY(QString commandValue READ commandValue WRITE setCommandValue NOTIFY commandValueChanged)
    Q_PROPERTY(QString commandAlertMessage READ commandAlertMessage NOTIFY pendingCommandChanged)
    /// How long a closing sheet gets before the next one opens (ms).
    Q_PROPERTY(int handOffDelay READ handOffDelay WRITE setHandOffDelay NOTIFY delaysChanged)
    /// How long after the detail sheet closes its command is staged (ms).
    Q_PROPERTY(int detailHandOffDelay READ detailHandOffDelay WRITE setDetailHandOffDelay NOTIFY delaysChanged)

public:
    explicit CardsScreenState(QObject *parent = nullptr);
    ~CardsScreenState() override;

    [[nodiscard]] CardsViewModel *model() const { return m_model; }
    void setModel(CardsViewModel *model);

    [[nodiscard]] bool showGenerate() const { return m_showGenerate; }
    void setShowGenerate(bool on);
    [[nodiscard]] bool showImport() const { return m_showImport; }
    void setShowImport(bool on);
    [[nodiscard]] bool showActions() const { return m_showActions; }
    void setShowActions(bool on);
    [[nodiscard]] QVariant actionTarget() const;
    [[nodiscard]] QVariant detailCard() const;
    [[nodiscard]] const std::optional<Card> &actionTargetCard() const { return m_actionTarget; }
    [[nodiscard]] const std::optional<Card> &detailCardValue() const { return m_detailCard; }
    /// Set a card, or clear with none (a sheet that went away).
    void setActionTarget(std::optional<Card> card);
    void setDetailCard(std::optional<Card> card);
    Q_INVOKABLE void clearActionTarget() { setActionTarget(std::nullopt); }
    Q_INVOKABLE void clearDetailCard() { setDetailCard(std::nullopt); }

    [[nodiscard]] bool hasPendingCommand() const { return m_pendingCommand.has_value(); }
    [[nodiscard]] std::optional<CardCommand::Value> pendingCommand() const { return m_pendingCommand; }
    [[nodiscard]] int pendingCommandValue() const { return m_pendingCommand ? int(*m_pendingCommand) : -1; }
    [[nodiscard]] QStringList pendingCommandKeys() const { return m_pendingKeys; }
    [[nodiscard]] QString commandValue() const { return m_commandValue; }
    void setCommandValue(const QString &text);
    [[nodiscard]] QString commandAlertMessage() const;
    [[nodiscard]] int handOffDelay() const { return m_handOff->delay(); }
    void setHandOffDelay(int ms);
    [[nodiscard]] int detailHandOffDelay() const { return m_detailDelay; }
    void setDetailHandOffDelay(int ms);

    // The screen's own controls.
    Q_INVOKABLE void openActions() { setShowActions(true); }
    Q_INVOKABLE void openGenerate() { setShowGenerate(true); }
    /// The select-mode button: flips select mode; leaving it clears the selection.
    Q_INVOKABLE void toggleSelectMode();
    Q_INVOKABLE void rowTapped(const Card &card);
    Q_INVOKABLE void rowLongPressed(const Card &card);
    Q_INVOKABLE void copyKey(const QString &key);
    /// A batch bar button: stages the command for the selection, or refuses an empty one.
    Q_INVOKABLE void batchCommand(int command);

    // The actions panel.
    Q_INVOKABLE void panelGenerate();
    Q_INVOKABLE void panelImport();
    Q_INVOKABLE void panelCopy();

    // The quick-action sheet of actionTarget.
    Q_INVOKABLE void quickCommand(int command);
    Q_INVOKABLE void quickCopy();
    Q_INVOKABLE void quickDetail();

    /// A command row of the detail sheet: the sheet closes now, the command is staged a moment later.
    Q_INVOKABLE void detailCommand(int command);

    /// The confirmation went away without confirming.
    Q_INVOKABLE void dismissPendingCommand();
    /// The confirmation's confirm button: runs the pending command and toasts its outcome.
    Q_INVOKABLE void confirmPendingCommand();
    /// Copies the shown keys, one a line.
    Q_INVOKABLE void copyVisibleList();

    /// Stages a command for these keys with an empty input; the confirmation opens.
    void stageCommand(CardCommand::Value command, const QStringList &keys);
    /// The command task of one confirmation (tests wait for it).
    QCoro::Task<> runConfirmed(CardCommand::Value command, QStringList keys, QString value);

Q_SIGNALS:
    void modelChanged();
    void showGenerateChanged();
    void showImportChanged();
    void showActionsChanged();
    void actionTargetChanged();
    void detailCardChanged();
    void pendingCommandChanged();
    void commandValueChanged();
    void delaysChanged();

private:
    void toastText(const QString &text, int style);

    LifetimeGuard m_guard;
    QPointer<CardsViewModel> m_model;
    SheetHandOff *m_handOff = new SheetHandOff(this);
    bool m_showGenerate = false;
    bool m_showImport = false;
    bool m_showActions = false;
    std::optional<Card> m_actionTarget;
    std::optional<Card> m_detailCard;
    std::optional<CardCommand::Value> m_pendingCommand;
    QString m_commandValue;
    QStringList m_pendingKeys;
    int m_detailDelay = 250;
};
