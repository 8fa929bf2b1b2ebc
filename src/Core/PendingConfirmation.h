#pragma once

#include <optional>
#include <utility>

/**
 * What waits for the user's confirmation (a row to delete, a command to send): set by the ask, taken by the
 * confirm button, dropped however the alert closed. Each call says whether the state changed, so its owner
 * signals exactly then.
 */
template<typename T> class PendingConfirmation
{
public:
    [[nodiscard]] bool isPending() const { return m_value.has_value(); }
    /// What waits; none when nothing does.
    [[nodiscard]] const std::optional<T> &value() const { return m_value; }

    /// Asks for the confirmation of `value`, in place of what waited before: whether that changed anything.
    bool ask(T value)
    {
        if (m_value && *m_value == value)
            return false;
        m_value = std::move(value);
        return true;
    }
    /// The alert closed without confirming: whether something waited.
    bool dismiss() { return std::exchange(m_value, std::nullopt).has_value(); }
    /// The confirm button: what waited (none when nothing did), no longer waiting.
    [[nodiscard]] std::optional<T> take() { return std::exchange(m_value, std::nullopt); }

private:
    std::optional<T> m_value;
};
