/*
 * Keeps one waiting step, whose presence is the pending state, beside the prompt's texts; confirm
 * and dismiss clear only the step.
 */
#include "Confirmation.h"

#include <utility>

void Confirmation::ask(Prompt prompt, std::function<void()> onConfirm)
{
    const bool wasPending = pending();
    m_onConfirm = std::move(onConfirm);
    setPrompt(std::move(prompt));
    if (!wasPending)
        Q_EMIT pendingChanged();
}

void Confirmation::setPrompt(Prompt prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = std::move(prompt);
    Q_EMIT promptChanged();
}

void Confirmation::confirm()
{
    // Taken first: what it runs may ask again.
    const std::function<void()> run = std::exchange(m_onConfirm, nullptr);
    if (!run)
        return;
    // Announced before the step runs, so an ask made inside it raises its own pendingChanged
    // afterwards, in order.
    Q_EMIT pendingChanged();
    run();
}

void Confirmation::dismiss()
{
    if (!std::exchange(m_onConfirm, nullptr))
        return;
    Q_EMIT pendingChanged();
}
