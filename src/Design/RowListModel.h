#pragma once

#include <QAbstractListModel>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <concepts>
#include <type_traits>
#include <utility>
#include <vector>

/**
 * The base of every list on screen: its count (countChanged when the number of rows changes), the reload that
 * keeps the view's place, and the state roles. A state role tells what the rows' data do not hold (a row
 * selected, busy, being edited): the base keeps it as the ids it marks, signals the rows whose mark moves,
 * and signals the state roles over every row after each replaceRows (equal rows included).
 */
class RowListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RowListModel is the base of the lists")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const final;

    /// A role's value by name, as QML reads it (for tests and the owner's own texts); invalid outside the list.
    [[nodiscard]] QVariant value(int row, const QByteArray &role) const;

    /// The ids a state role holds for.
    [[nodiscard]] QSet<qint64> marked(int role) const { return m_marks.value(role); }
    [[nodiscard]] bool isMarked(int role, qint64 id) const;
    /// Marks these ids, and no others, for a state role: the rows whose mark moved are signalled.
    void setMarked(int role, QSet<qint64> ids);
    /// The state roles are signalled over every row.
    void stateChanged();
    [[nodiscard]] int count() const { return rowCount(); }
    /// The rows were given anew (a reset) within the press window: each delegate may show another row now,
    /// so a press on one is not taken yet.
    [[nodiscard]] bool rowsGivenAnew() const { return !m_givenAnewUntil.hasExpired(); }

Q_SIGNALS:
    void countChanged();

protected:
    /// The number of rows shown.
    [[nodiscard]] virtual qsizetype size() const = 0;

    /// The roles that tell a state outside the rows' data.
    void setStateRoles(QList<int> roles) { m_stateRoles = std::move(roles); }
    [[nodiscard]] bool isStateRole(int role) const { return m_stateRoles.contains(role); }
    /// The id a row is matched and marked by; 0 for a row without one.
    [[nodiscard]] virtual qint64 idAt(int row) const
    {
        Q_UNUSED(row)
        return 0;
    }

    /**
     * Replaces `rows` with `next`: keeping the view's place (rows matched by `keyOf`, see updateRows) or, for a
     * new filter, afresh from the top; then the state roles are signalled over every row.
     */
    template<typename List, typename KeyOf> void replaceRows(List &rows, List next, KeyOf keyOf, bool keepPlace = true)
    {
        if (!(next == rows)) {
            if (keepPlace)
                updateRows(rows, std::move(next), keyOf);
            else
                resetRows([&] { rows = std::move(next); });
        }
        stateChanged();
    }

    /// Runs the change of the rows inside a reset of the model.
    template<typename Change> void resetRows(Change change)
    {
        const int before = rowCount();
        beginResetModel();
        change();
        endResetModel();
        rowsWereGivenAnew();
        if (rowCount() != before)
            Q_EMIT countChanged();
    }

    /**
     * Updates `rows` to `next` as removals, insertions and changed rows, matched by `keyOf(row)`, so that a
     * view keeps its place across a reload: a row that stays keeps its delegate and the rows above it. When the
     * rows that stay change their order, or a key repeats, it falls back to a reset. size() must be rows.size()
     * (or a cap of it that the caller handles by resetRows).
     */
    template<typename List, typename KeyOf> void updateRows(List &rows, List next, KeyOf keyOf)
    {
        using Key = std::decay_t<decltype(keyOf(*std::begin(next)))>;
        const int before = rowCount();
        QHash<Key, int> nextIndex;
        nextIndex.reserve(qsizetype(next.size()));
        for (int i = 0; i < int(next.size()); ++i) {
            const Key key = keyOf(next[i]);
            if (nextIndex.contains(key)) {
                resetRows([&] { rows = std::move(next); });
                return;
            }
            nextIndex.insert(key, i);
        }
        // Where each old row goes (-1: it leaves); the rows that stay must keep their order.
        std::vector<int> target(size_t(rows.size()), -1);
        QHash<Key, int> oldKeys;
        int last = -1;
        for (int i = 0; i < int(rows.size()); ++i) {
            const Key key = keyOf(rows[i]);
            if (oldKeys.contains(key)) {
                resetRows([&] { rows = std::move(next); });
                return;
            }
            oldKeys.insert(key, i);
            const auto found = nextIndex.constFind(key);
            if (found == nextIndex.cend())
                continue;
            if (*found < last) {
                resetRows([&] { rows = std::move(next); });
                return;
            }
            last = *found;
            target[size_t(i)] = *found;
        }

        // Removals, from the end so the earlier indexes hold.
        for (int end = int(rows.size()) - 1; end >= 0;) {
            if (target[size_t(end)] >= 0) {
                --end;
                continue;
            }
            int first = end;
            while (first > 0 && target[size_t(first - 1)] < 0)
                --first;
            beginRemoveRows({}, first, end);
            rows.erase(rows.begin() + first, rows.begin() + end + 1);
            endRemoveRows();
            end = first - 1;
        }
        // Insertions and changes, front to back: after step i, rows[0..i] equals next[0..i].
        for (int i = 0; i < int(next.size());) {
            if (oldKeys.contains(keyOf(next[i]))) {
                if constexpr (std::equality_comparable<std::decay_t<decltype(next[i])>>) {
                    if (rows[i] == next[i]) {
                        ++i;
                        continue;
                    }
                }
                rows[i] = std::move(next[i]);
                Q_EMIT dataChanged(index(i), index(i));
                ++i;
                continue;
            }
            int end = i;
            while (end + 1 < int(next.size()) && !oldKeys.contains(keyOf(next[end + 1])))
                ++end;
            beginInsertRows({}, i, end);
            for (int k = i; k <= end; ++k)
                rows.insert(rows.begin() + k, std::move(next[k]));
            endInsertRows();
            i = end + 1;
        }
        if (rowCount() != before)
            Q_EMIT countChanged();
    }

private:
    void rowsWereGivenAnew();

    QList<int> m_stateRoles;
    QDeadlineTimer m_givenAnewUntil;
    QHash<int, QSet<qint64>> m_marks;
};
