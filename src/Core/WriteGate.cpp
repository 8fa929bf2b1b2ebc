/*
 * Counts running writes by key on a board that the gate and its claims share. Taking a claim
 * raises its key's count, releasing it lowers the count, and both announce the change so that
 * marked rows follow. A claim can outlive the gate or a reset; its board then has no gate pointer,
 * and the release stays silent.
 */
#include "WriteGate.h"

#include "RowListModel.h"

#include <algorithm>

#include <utility>

WriteGate::WriteGate(LifetimeToken owner, QObject *parent)
    : QObject(parent)
    , m_board(std::make_shared<write_gate_detail::Board>(std::move(owner)))
{
    m_board->gate = this;
}

WriteGate::~WriteGate() { m_board->gate = nullptr; }

WriteGate::Claim WriteGate::claim(const QString &key)
{
    if (running(key))
        return {};
    return take(key, std::nullopt);
}

// take() raises the counter to this same number, so after 4 claims the key is "#5".
WriteGate::Claim WriteGate::claimAny() { return take(u'#' + QString::number(m_board->claims + 1), std::nullopt); }

// Unlike claim(), this does not refuse a running key: two claims on the same action and row both
// count, and the row runs until both are released.
WriteGate::Claim WriteGate::claimRow(QStringView action, qint64 row) { return take(rowKey(action, row), row); }

WriteGate::Claim WriteGate::take(const QString &key, std::optional<qint64> row)
{
    write_gate_detail::Board::Entry &entry = m_board->entries[key];
    ++entry.live;
    entry.order = ++m_board->claims;
    entry.row = row;
    Q_EMIT changed();
    return Claim(m_board, key);
}

bool WriteGate::running(const QString &key) const
{
    const auto it = m_board->entries.constFind(key);
    return it != m_board->entries.cend() && it->live > 0;
}

QSet<qint64> WriteGate::runningRows(QStringView action) const
{
    QSet<qint64> rows;
    for (auto it = m_board->entries.cbegin(); it != m_board->entries.cend(); ++it) {
        const QString &key = it.key();
        if (it->live == 0 || !it->row)
            continue;
        // The colon must follow at once: action "del" matches "del:7" but not "delete:7".
        if (action.isEmpty() || (key.size() > action.size() && key.startsWith(action) && key[action.size()] == u':'))
            rows.insert(*it->row);
    }
    return rows;
}

bool WriteGate::anyRunning() const
{
    return std::any_of(m_board->entries.cbegin(), m_board->entries.cend(),
                       [](const write_gate_detail::Board::Entry &entry) { return entry.live > 0; });
}

void WriteGate::markRows(RowListModel *rows, int role, QString action)
{
    connect(this, &WriteGate::changed, rows,
            [this, rows, role, action] { rows->setMarked(role, runningRows(action)); });
}

void WriteGate::reset()
{
    const bool anyLive = anyRunning();
    // Claims still held keep the old board and count down there, so they cannot disturb keys
    // claimed after the reset.
    m_board->gate = nullptr;
    m_board = std::make_shared<write_gate_detail::Board>(m_board->owner);
    m_board->gate = this;
    if (anyLive)
        Q_EMIT changed();
}

WriteGate::Claim &WriteGate::Claim::operator=(Claim &&other) noexcept
{
    if (this != &other) {
        release();
        m_board = std::exchange(other.m_board, nullptr);
        m_key = std::move(other.m_key);
        m_press = std::move(other.m_press);
    }
    return *this;
}

void WriteGate::Claim::release()
{
    m_press.release();
    // Emptying the member first makes a second release do nothing, while the local pointer keeps
    // the board alive through the signal.
    const std::shared_ptr<write_gate_detail::Board> board = std::exchange(m_board, nullptr);
    if (!board)
        return;
    const auto it = board->entries.find(m_key);
    if (it == board->entries.end())
        return;
    if (--it->live <= 0)
        board->entries.erase(it);
    if (board->gate && board->owner)
        Q_EMIT board->gate->changed();
}
