#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

/// Reads a readable message out of an HTML page (a failed reply, the card import's page). Stateless.
namespace HTMLScraper {

/// The first capture group of the first case-insensitive match, or none (also for a pattern that does not compile).
[[nodiscard]] std::optional<QString> firstMatch(const QString &pattern, const QString &text);

/// A pattern compiled the way firstMatch reads it, for a caller that matches it often.
[[nodiscard]] QRegularExpression compile(const QString &pattern);
/// The first capture group of the first match of a compiled pattern, or none.
[[nodiscard]] std::optional<QString> firstMatch(const QRegularExpression &re, const QString &text);

/// Visible text: styles, scripts, comments and tags blanked, the common entities decoded, white space collapsed.
[[nodiscard]] QString stripTags(const QString &html);

/// An alert box's text, else the main heading, else the first 120 characters of the page; "" for code or data.
[[nodiscard]] QString plainMessage(const QString &html);

} // namespace HTMLScraper
