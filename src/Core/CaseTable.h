#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

/**
 * The lookups of a table of cases: an enumeration whose every case is one row (a tab of the shell, a
 * section of the operations center) giving its raw value and whatever the screens show of it. A row type
 * has a `tab` member (the case) and a `raw` member (its raw value, UTF-16); the table lists the rows in
 * display order.
 */
namespace CaseTable {

/// The row of a case; the first row for a value outside the table.
template<typename Row, std::size_t N>
[[nodiscard]] const Row &row(const Row (&rows)[N], decltype(Row::tab) tab)
{
    for (const Row &r : rows) {
        if (r.tab == tab)
            return r;
    }
    return rows[0];
}

/// Every case in display order.
template<typename Row, std::size_t N>
[[nodiscard]] QList<decltype(Row::tab)> cases(const Row (&rows)[N])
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
[[nodiscard]] inline QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

} // namespace CaseTable
