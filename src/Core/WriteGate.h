#pragma once

#include "LifetimeGuard.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringView>

#include <chrono>
#include <memory>
#include <optional>

class WriteGate;

namespace write_gate_detail {
/// The claims of one gate, shared with the coroutines that hold them (it outlives the gate).
struct Board {
    struct Entry {
        bool live = false;
        /// When the claim was made, among the gate's claims: the newest running row is the busy one.
        quint64 order = 0;
        std::optional<qint64> row;
        /// Until when a released key is still refused.
        QDeadlineTimer coolsAt;
    };

    explicit Board(LifetimeToken owner) : owner(std::move(owner)) {}

    QHash<QString, Entry> entries;
    quint64 claims = 0;
    /// Cleared when the gate goes or is reset: a claim released then changes nothing on screen.
    WriteGate *gate = nullptr;
    LifetimeToken owner;
};
} // namespace write_gate_detail

/**
 * Keeps a write that is not idempotent from running twice for one intent (a double tap). A claim of a key is
 * refused while another claim of that key lives, and for Cooldown after it was released: the second tap of a
 * double tap often comes after the first request has already ended. A claim is handed to the write's
 * coroutine and may outlive the gate and its owner; releasing it emits changed() while the owner lives, so
 * busy bindings follow.
 */
class WriteGate : public QObject
{
    Q_OBJECT

public:
    /// How long after a write's end another press of its control is still the same intent.
    static constexpr std::chrono::milliseconds Cooldown{500};

    /// A write under way: move-only, released when it goes.
    class Claim
    {
    public:
        Claim() = default;
        Claim(Claim &&other) noexcept { *this = std::move(other); }
        Claim &operator=(Claim &&other) noexcept;
        Claim(const Claim &) = delete;
        Claim &operator=(const Claim &) = delete;
        ~Claim() { release(); }

        explicit operator bool() const { return m_board != nullptr; }
        /// The write has ended, however it went: the key is refused for Cooldown from now.
        void release();

    private:
        friend class WriteGate;
        Claim(std::shared_ptr<write_gate_detail::Board> board, QString key)
            : m_board(std::move(board))
            , m_key(std::move(key))
        {}

        std::shared_ptr<write_gate_detail::Board> m_board;
        QString m_key;
    };

    /// owner is the object whose bindings follow the gate: no change is signalled once it has gone.
    explicit WriteGate(LifetimeToken owner, QObject *parent = nullptr);
    ~WriteGate() override;

    /// The write of key; an empty claim (send nothing, say nothing) while it runs or cools down.
    [[nodiscard]] Claim claim(const QString &key);
    /// The write of one kind on one row: the row shows as busy while it runs.
    [[nodiscard]] Claim claimRow(QStringView action, qint64 row);
    /// Whether claim(key) would give a claim now. A write whose input may be refused checks this before the
    /// input and claims after it: a tap refused by the gate says nothing, a refused input leaves no cooldown.
    [[nodiscard]] bool admits(const QString &key) const;
    /// Whether a claim of key lives (its control shows its busy state).
    [[nodiscard]] bool running(const QString &key) const;
    [[nodiscard]] bool runningRow(QStringView action, qint64 row) const { return running(rowKey(action, row)); }
    /// The rows whose write of that kind (a rowKey) runs.
    [[nodiscard]] QSet<qint64> runningRows(QStringView action) const;
    /// Whether any claim lives.
    [[nodiscard]] bool anyRunning() const;
    /// The row of the newest row claim that still runs; none when none does.
    [[nodiscard]] std::optional<qint64> busyRow() const;
    /// No write of any gate runs or is inside its window: a press of any control is taken again.
    [[nodiscard]] static bool windowsOver();
    /// Forgets every claim (a form opened anew): claims still held end without effect.
    void reset();

    [[nodiscard]] static QString rowKey(QStringView action, qint64 row)
    {
        return action.toString() + u':' + QString::number(row);
    }

Q_SIGNALS:
    /// A claim began or ended.
    void changed();

private:
    Claim take(const QString &key, std::optional<qint64> row);

    std::shared_ptr<write_gate_detail::Board> m_board;
};
