#pragma once

#include <QString>

/// Cutting texts for display at user-perceived character boundaries, never inside one.
namespace textcut {

/// The most user-perceived characters of a back-end text that one line of a list row shows: far more
/// than fits, and few enough that laying the row out costs nothing however long the field came.
inline constexpr qsizetype RowTextLength = 120;

/// The first `count` user-perceived characters of `text`; the whole text when it has no more. Reads only as
/// far into the text as it needs, so a cut of a very long text costs no more than a cut of a short one.
[[nodiscard]] QString leftGraphemes(const QString &text, qsizetype count);

/// `text` with at most `count` user-perceived characters: a longer text keeps `count - 1` of them and ends
/// in "…". Cutting a text already cut gives it back unchanged.
[[nodiscard]] QString bounded(const QString &text, qsizetype count);

} // namespace textcut
