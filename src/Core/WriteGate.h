#pragma once

#include "LifetimeGuard.h"
#include "PressArbiter.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class RowListModel;
class WriteGate;

namespace write_gate_detail {
/// The claims of one gate, shared with the coroutines that hold them (it outlives the gate).
struct Board {
    struct Entry {
        int live = 0;
        /// When the claim was made, among the gate's claims: the newest running row is the busy one.
        quint64 order = 0;
        std::optional<qint64> row;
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
 * The writes of a screen that are under way: what shows as busy while they run. Each claim also holds the
 * control whose press started it (PressArbiter), which is what keeps a double tap from writing twice; the
 * gate itself refuses only a form's submission while that same submission runs (a Return pressed while the
 * button's write is out). A claim is handed to the write's coroutine and may outlive the gate and its owner;
 * releasing it emits changed() while the owner lives, so busy bindings follow.
 */
class WriteGate : public QObject
{
    Q_OBJECT

public:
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
        /// The write has ended, however it went.
        void release();

    private:
        friend class WriteGate;
        Claim(std::shared_ptr<write_gate_detail::Board> board, QString key)
            : m_board(std::move(board))
            , m_key(std::move(key))
            , m_press(PressArbiter::hold())
        {}

        std::shared_ptr<write_gate_detail::Board> m_board;
        QString m_key;
        PressArbiter::Hold m_press;
    };

    /// owner is the object whose bindings follow the gate: no change is signalled once it has gone.
    explicit WriteGate(LifetimeToken owner, QObject *parent = nullptr);
    ~WriteGate() override;

    /// A form's submission of `key`: an empty claim (send nothing) while that submission runs.
    [[nodiscard]] Claim claim(const QString &key);
    /// A write that nothing but its control's press refuses.
    [[nodiscard]] Claim claimAny();
    /// The write of one kind on one row: the row shows as busy while it runs.
    [[nodiscard]] Claim claimRow(QStringView action, qint64 row);
    /// Whether a claim of key lives (its control shows its busy state).
    [[nodiscard]] bool running(const QString &key) const;
    /// The rows whose write of that kind (a rowKey) runs; of any kind for an empty action.
    [[nodiscard]] QSet<qint64> runningRows(QStringView action = {}) const;
    /// Whether any claim lives.
    [[nodiscard]] bool anyRunning() const;
    /// The rows of `rows` whose write of that kind (of any kind for an empty action) runs hold the state
    /// role's mark, as long as both live.
    void markRows(RowListModel *rows, int role, QString action = {});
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
