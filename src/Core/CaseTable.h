#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

/**
 * The lookups of a table of cases: an enumeration whose every case is one row (a tab of the shell, a
 * section of the operations center) giving its raw value and whatever the screens show of it. A row type
 * has a `tab` member (the case) and a `raw` member (its raw value, UTF-16); the table lists the rows in
 * display order.
 */
namespace CaseTable {

/// The row of a case. A value outside the table is a case without its row, a fault of the program: it
/// throws rather than pass off another case's row as its own.
template<typename Row, std::size_t N> [[nodiscard]] const Row &row(const Row (&rows)[N], decltype(Row::tab) tab)
{
    for (const Row &r : rows) {
        if (r.tab == tab)
            return r;
    }
    throw std::out_of_range("CaseTable: no row for case " + std::to_string(int(tab)));
}

/// Every case in display order.
template<typename Row, std::size_t N> [[nodiscard]] QList<decltype(Row::tab)> cases(const Row (&rows)[N])
{
    QList<decltype(Row::tab)> list;
    list.reserve(qsizetype(N));
    for (const Row &r : rows)
        list.append(r.tab);
    return list;
}

/// Exactly one of the raw values, case-sensitive; none for any other text.
template<typename Row, std::size_t N>
[[nodiscard]] std::optional<decltype(Row::tab)> fromRaw(const Row (&rows)[N], const QString &raw)
{
    for (const Row &r : rows) {
        if (raw == QStringView(r.raw))
            return r.tab;
    }
    return std::nullopt;
}

/// A text of a row.
[[nodiscard]] inline QString text(const char16_t *utf16) { return QString::fromUtf16(utf16); }

/// The lookups every table of cases offers, over one table: a tab type's allCases, rawValue and fromRaw
/// forward here.
template<const auto &Rows> struct Lookups {
    using Row = std::remove_cvref_t<decltype(Rows[0])>;
    using Value = decltype(Row::tab);

    [[nodiscard]] static const Row &row(Value tab) { return CaseTable::row(Rows, tab); }
    [[nodiscard]] static const QList<Value> &allCases()
    {
        static const QList<Value> list = cases(Rows);
        return list;
    }
    [[nodiscard]] static QString rawValue(Value tab) { return text(row(tab).raw); }
    [[nodiscard]] static std::optional<Value> fromRaw(const QString &raw) { return CaseTable::fromRaw(Rows, raw); }
};

} // namespace CaseTable
