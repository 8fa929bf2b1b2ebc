/*
 * Turns taps on the card tab into state for QML to draw, and passes confirmed commands on to the
 * CardsViewModel. Commands from the batch bar, the quick-action sheet and the detail sheet all end
 * in stageCommand(), which sets the pending command, its keys and an empty input.
 * confirmPendingCommand() then resets the command, and runConfirmed() sends it and toasts the
 * outcome. Where one sheet leads to another or to a confirmation, the first one's state is cleared
 * at once and the next step waits in m_handOff.
 */
#include "CardsScreenState.h"

#include "ActionToast.h"
#include "CardPresentation.h"
#include "CardsViewModel.h"
#include "ToastCenter.h"

CardsScreenState::CardsScreenState(QObject *parent) : QObject(parent) {}

// Ends the guard before the members go, so that a runConfirmed() still waiting for its reply finds
// its token dead and shows no toast.
CardsScreenState::~CardsScreenState() { m_guard.end(); }

void CardsScreenState::setModel(CardsViewModel *model)
{
    // m_model is a QPointer and reads null once the model is destroyed; setting null after that
    // emits nothing.
    if (model == m_model)
        return;
    m_model = model;
    Q_EMIT modelChanged();
}

void CardsScreenState::setShowGenerate(bool on)
{
    if (on == m_showGenerate)
        return;
    m_showGenerate = on;
    Q_EMIT showGenerateChanged();
}

void CardsScreenState::setShowImport(bool on)
{
    if (on == m_showImport)
        return;
    m_showImport = on;
    Q_EMIT showImportChanged();
}

void CardsScreenState::setShowActions(bool on)
{
    if (on == m_showActions)
        return;
    m_showActions = on;
    Q_EMIT showActionsChanged();
}

QVariant CardsScreenState::actionTarget() const
{
    return m_actionTarget ? QVariant::fromValue(*m_actionTarget) : QVariant();
}

QVariant CardsScreenState::detailCard() const { return m_detailCard ? QVariant::fromValue(*m_detailCard) : QVariant(); }

void CardsScreenState::setActionTarget(std::optional<Card> card)
{
    // Only clearing an already empty target is skipped. Cards are not compared, so setting the
    // same card again emits again.
    if (!card && !m_actionTarget)
        return;
    m_actionTarget = std::move(card);
    Q_EMIT actionTargetChanged();
}

void CardsScreenState::setDetailCard(std::optional<Card> card)
{
    if (!card && !m_detailCard)
        return;
    m_detailCard = std::move(card);
    Q_EMIT detailCardChanged();
}

void CardsScreenState::setCommandValue(const QString &text)
{
    if (text == m_commandValue)
        return;
    m_commandValue = text;
    Q_EMIT commandValueChanged();
}

QString CardsScreenState::commandAlertMessage() const
{
    // Dismissing or confirming leaves m_pendingKeys filled, so the pending command alone decides
    // whether there is a message.
    if (!m_pendingCommand)
        return {};
    return CardText::commandMessage(*m_pendingCommand, m_pendingKeys.size());
}

void CardsScreenState::setHandOffDelay(int ms)
{
    if (ms == m_handOff->delay())
        return;
    m_handOff->setDelay(ms);
    Q_EMIT delaysChanged();
}

void CardsScreenState::setDetailHandOffDelay(int ms)
{
    if (ms == m_detailDelay)
        return;
    m_detailDelay = ms;
    Q_EMIT delaysChanged();
}

void CardsScreenState::toastText(const QString &text, int style)
{
    ToastCenter::shared()->show(text, ToastStyle::Value(style));
}

void CardsScreenState::toggleSelectMode()
{
    if (!m_model)
        return;
    m_model->setSelecting(!m_model->isSelecting());
    if (!m_model->isSelecting())
        m_model->clearSelection();
}

void CardsScreenState::rowTapped(const Card &card)
{
    // Without a model the tap still opens the detail sheet; only select mode turns it into a
    // toggle.
    if (m_model && m_model->isSelecting()) {
        m_model->toggleSelection(card.key);
        return;
    }
    setDetailCard(card);
}

void CardsScreenState::rowLongPressed(const Card &card)
{
    if (m_model && m_model->isSelecting())
        return;
    setActionTarget(card);
}

void CardsScreenState::copyKey(const QString &key) { copyWithToast(key, QStringLiteral("卡密已复制")); }

void CardsScreenState::batchCommand(int command)
{
    if (!m_model || m_model->selectionCount() == 0) {
        toastText(QStringLiteral("请先选择卡密"), ToastStyle::Info);
        return;
    }
    // The keys are copied here, so later changes to the selection do not alter what the
    // confirmation addresses.
    stageCommand(CardCommand::Value(command), m_model->selectedKeys());
}

void CardsScreenState::stageCommand(CardCommand::Value command, const QStringList &keys)
{
    m_pendingKeys = keys;
    const bool valueChanged = !m_commandValue.isEmpty();
    m_commandValue.clear();
    m_pendingCommand = command;
    // The signals wait until keys, input and command are all set. The alert message is announced
    // by pendingCommandChanged and counts m_pendingKeys, so a handler must not see the new command
    // with old keys.
    if (valueChanged)
        Q_EMIT commandValueChanged();
    Q_EMIT pendingCommandChanged();
}

void CardsScreenState::panelGenerate()
{
    setShowActions(false);
    m_handOff->after([this] { setShowGenerate(true); });
}

void CardsScreenState::panelImport()
{
    setShowActions(false);
    m_handOff->after([this] { setShowImport(true); });
}

void CardsScreenState::panelCopy()
{
    setShowActions(false);
    copyVisibleList();
}

void CardsScreenState::quickCommand(int command)
{
    if (!m_actionTarget)
        return;
    // Copied out first: clearing the target destroys the card, and the delayed lambda needs a key
    // of its own.
    const QString key = m_actionTarget->key;
    setActionTarget(std::nullopt);
    m_handOff->after([this, command, key] { stageCommand(CardCommand::Value(command), {key}); });
}

void CardsScreenState::quickCopy()
{
    if (!m_actionTarget)
        return;
    const QString key = m_actionTarget->key;
    setActionTarget(std::nullopt);
    copyKey(key);
}

void CardsScreenState::quickDetail()
{
    if (!m_actionTarget)
        return;
    const Card card = *m_actionTarget;
    setActionTarget(std::nullopt);
    m_handOff->after([this, card] { setDetailCard(card); });
}

void CardsScreenState::detailCommand(int command)
{
    if (!m_detailCard)
        return;
    const QString key = m_detailCard->key;
    setDetailCard(std::nullopt);
    // Waits m_detailDelay (250 ms unless set) instead of the hand-off's own delay.
    m_handOff->after(m_detailDelay, [this, command, key] { stageCommand(CardCommand::Value(command), {key}); });
}

void CardsScreenState::dismissPendingCommand()
{
    if (!m_pendingCommand)
        return;
    m_pendingCommand.reset();
    Q_EMIT pendingCommandChanged();
}

void CardsScreenState::confirmPendingCommand()
{
    if (!m_pendingCommand)
        return;
    // Taken before the signal, whose handlers may change the input or stage another command. With
    // the command reset, a second confirm or a late dismiss does nothing.
    const CardCommand::Value command = *m_pendingCommand;
    const QStringList keys = m_pendingKeys;
    const QString value = m_commandValue;
    m_pendingCommand.reset();
    Q_EMIT pendingCommandChanged();
    runConfirmed(command, keys, value);
}

QCoro::Task<> CardsScreenState::runConfirmed(CardCommand::Value command, QStringList keys, QString value)
{
    QPointer<CardsViewModel> model = m_model;
    if (!model)
        co_return;
    // Taken before the wait, because afterwards this object may be gone; the token is then all
    // that may be looked at.
    const LifetimeToken alive = m_guard.token();
    QCoro::Task<QString> task = model->runCommand(command, std::move(keys), std::move(value));
    const QString text = co_await std::move(task);
    // "" after a lost sign-in, or when the screen went away: the shell speaks then.
    if (alive && !text.isEmpty())
        ToastCenter::shared()->show(text, ToastStyle::Info);
}

void CardsScreenState::copyVisibleList()
{
    const QStringList keys = m_model ? m_model->filteredKeys() : QStringList();
    if (keys.isEmpty()) {
        toastText(QStringLiteral("当前列表为空"), ToastStyle::Info);
        return;
    }
    // Line breaks go between the keys only: three keys give two breaks and none at the end.
    copyWithToast(keys.join(QLatin1Char('\n')), QStringLiteral("已复制 %1 条卡密").arg(keys.size()));
}
