#include "WriteGate.h"

#include <utility>

namespace {
/// Every gate's claims together, for windowsOver(): how many are live, and when the last window closes.
struct Quiet {
    int live = 0;
    QDeadlineTimer until;
};
Quiet &quiet()
{
    static Quiet q;
    return q;
}
} // namespace

WriteGate::WriteGate(LifetimeToken owner, QObject *parent)
    : QObject(parent)
    , m_board(std::make_shared<write_gate_detail::Board>(std::move(owner)))
{
    m_board->gate = this;
}

WriteGate::~WriteGate() { m_board->gate = nullptr; }

WriteGate::Claim WriteGate::claim(const QString &key) { return take(key, std::nullopt); }

WriteGate::Claim WriteGate::claimRow(QStringView action, qint64 row) { return take(rowKey(action, row), row); }

WriteGate::Claim WriteGate::take(const QString &key, std::optional<qint64> row)
{
    // Ended writes stop mattering once cooled down; rows come and go, so their keys are dropped then.
    if (m_board->entries.size() > 32)
        m_board->entries.removeIf([](const auto &it) { return !it.value().live && it.value().coolsAt.hasExpired(); });
    if (!admits(key))
        return {};
    write_gate_detail::Board::Entry &entry = m_board->entries[key];
    entry.live = true;
    entry.order = ++m_board->claims;
    entry.row = row;
    ++quiet().live;
    Q_EMIT changed();
    return Claim(m_board, key);
}

bool WriteGate::windowsOver() { return quiet().live == 0 && quiet().until.hasExpired(); }

bool WriteGate::admits(const QString &key) const
{
    const auto it = m_board->entries.constFind(key);
    return it == m_board->entries.cend() || (!it->live && it->coolsAt.hasExpired());
}

bool WriteGate::running(const QString &key) const
{
    const auto it = m_board->entries.constFind(key);
    return it != m_board->entries.cend() && it->live;
}

QSet<qint64> WriteGate::runningRows(QStringView action) const
{
    QSet<qint64> rows;
    for (auto it = m_board->entries.cbegin(); it != m_board->entries.cend(); ++it) {
        const QString &key = it.key();
        if (!it->live || key.size() <= action.size() || !key.startsWith(action) || key[action.size()] != u':')
            continue;
        bool ok = false;
        const qint64 row = QStringView(key).mid(action.size() + 1).toLongLong(&ok);
        if (ok)
            rows.insert(row);
    }
    return rows;
}

bool WriteGate::anyRunning() const
{
    for (const write_gate_detail::Board::Entry &entry : std::as_const(m_board->entries)) {
        if (entry.live)
            return true;
    }
    return false;
}

std::optional<qint64> WriteGate::busyRow() const
{
    std::optional<qint64> row;
    quint64 newest = 0;
    for (const write_gate_detail::Board::Entry &entry : std::as_const(m_board->entries)) {
        if (entry.live && entry.row && entry.order > newest) {
            newest = entry.order;
            row = entry.row;
        }
    }
    return row;
}

void WriteGate::reset()
{
    const bool anyLive = anyRunning();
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
    }
    return *this;
}

void WriteGate::Claim::release()
{
    const std::shared_ptr<write_gate_detail::Board> board = std::exchange(m_board, nullptr);
    if (!board)
        return;
    --quiet().live;
    quiet().until = QDeadlineTimer(Cooldown, Qt::PreciseTimer);
    const auto it = board->entries.find(m_key);
    if (it == board->entries.end())
        return;
    it->live = false;
    it->row.reset();
    // Monotonic: a clock set back by the system does not stretch the window.
    it->coolsAt = QDeadlineTimer(Cooldown, Qt::PreciseTimer);
    if (board->gate && board->owner)
        Q_EMIT board->gate->changed();
}
