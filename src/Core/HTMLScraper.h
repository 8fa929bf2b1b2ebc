#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

/// Reads a readable message out of an HTML page (a failed reply, the card import's page). Stateless. The
/// page readers take time in proportion to the page, however broken its markup.
namespace HTMLScraper {

/// The first capture group of the first case-insensitive match, or none (also for a pattern that does not compile).
[[nodiscard]] std::optional<QString> firstMatch(const QString &pattern, const QString &text);

/// A pattern compiled the way firstMatch reads it, for a caller that matches it often.
[[nodiscard]] QRegularExpression compile(const QString &pattern);
/// The first capture group of the first match of a compiled pattern, or none.
[[nodiscard]] std::optional<QString> firstMatch(const QRegularExpression &re, const QString &text);

/// Visible text: styles, then scripts, then comments, then tags blanked, each over the whole text (a "<" that
/// no ">" follows stays as text); "&nbsp;", "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" decoded, no other
/// reference; white space collapsed, control characters dropped.
[[nodiscard]] QString stripTags(const QString &html);

/// The content of the first meta tag that names `name` (lower-case ASCII) before a quoted, non-empty
/// content, letters in any case; of several contents in that tag, the last. What the pattern
/// <meta[^>]*name="NAME"[^>]*content="([^"]+)" captures, read in one pass however the page is broken.
[[nodiscard]] std::optional<QString> metaContent(const QString &html, QLatin1String name);

/// The visible text of the page's first alert box (a div whose class names "alert", content of at most
/// 400 characters), or none when there is none or it is blank.
[[nodiscard]] std::optional<QString> alertText(const QString &html);

/// An alert box's text, else the main heading, else the first 120 characters of the page; "" for code or data.
[[nodiscard]] QString plainMessage(const QString &html);

/// Whether a reply text is a page: its first character after white space is "<".
[[nodiscard]] bool looksLikePage(const QString &text);

/// Whether a page holds a password field, as a sign-in form does.
[[nodiscard]] bool holdsPasswordField(const QString &html);

} // namespace HTMLScraper
