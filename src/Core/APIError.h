#pragma once

#include "AppError.h"
#include "Logging.h"

#include <QByteArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <exception>

/// The error of every back-end call; its description is the text screens show.
class APIError : public AppError
{
public:
    enum class Kind { Transport, Http, Server, Decoding, NotAuthenticated, InvalidResponse, Cancelled };

    static APIError transport(const QString &text) { return APIError(Kind::Transport, 0, text); }
    /// The message is shown as it is when short; a longer one is cut (the client passes on bodies as they came).
    static APIError http(int status, const QString &message);
    static APIError server(const QString &text) { return APIError(Kind::Server, 0, text); }
    static APIError decoding(const QString &detail) { return APIError(Kind::Decoding, 0, detail); }
    static APIError notAuthenticated() { return APIError(Kind::NotAuthenticated, 0, {}); }
    static APIError invalidResponse() { return APIError(Kind::InvalidResponse, 0, {}); }
    /// A call ended early: its scope was cancelled or its client went away. Ends silently wherever it lands.
    static APIError cancelled() { return APIError(Kind::Cancelled, 0, {}); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int status() const { return m_status; }    ///< Http only
    [[nodiscard]] QString payload() const { return m_text; } ///< the case's text (message, detail)
    [[nodiscard]] bool isNotAuthenticated() const { return m_kind == Kind::NotAuthenticated; }
    [[nodiscard]] bool isCancelled() const { return m_kind == Kind::Cancelled; }

    /// Whether the error is a cancelled call (which nobody reports).
    [[nodiscard]] static bool isCancellation(const std::exception_ptr &error);
    /// Whether the error is a lost sign-in (which the shell reports, once).
    [[nodiscard]] static bool isLostSignIn(const std::exception_ptr &error);

    [[nodiscard]] QString errorDescription() const override;

    /// The server's message in a failed reply body, or "": a JSON message, or the readable text of a page
    /// (never its markup), cut to MessageLength user-perceived characters.
    [[nodiscard]] static QString extractMessage(const QByteArray &body);

    /// The most user-perceived characters of a server's message that a screen shows ("…" included).
    static constexpr qsizetype MessageLength = 300;

private:
    APIError(Kind kind, int status, QString text) : m_kind(kind), m_status(status), m_text(std::move(text)) {}
    Kind m_kind;
    int m_status;
    QString m_text;
};

/// A reply that does not decode into the record asked for; the client turns it into APIError::decoding.
/// Its description says what was wrong in the vendor's terms; what names our own types goes to lcDecode.
class DecodingError : public std::exception
{
public:
    /// What a reader expected where the reply held something else.
    enum class Expected { Object, Array, Integer };

    /// A description already written for the user.
    explicit DecodingError(QString description) : m_description(std::move(description)) {}

    /// `found` is not what `record` (our type, logged only) expected: the whole value, or its member `field`,
    /// or (`inList`) the elements of its member `field`.
    DecodingError(const char *record, QString field, Expected expected, const QJsonValue &found, bool inList = false);

    /// A reply to `path` that is not JSON at all; the parser's words and offset are logged, not shown.
    [[nodiscard]] static DecodingError parseFailure(const QString &path, const QJsonParseError &error);
    /// Logs why the reply to `path` did not parse, for a caller that shows a text of its own.
    static void logParseFailure(const QString &path, const QJsonParseError &error);

    [[nodiscard]] QString description() const { return m_description; }
    const char *what() const noexcept override { return "DecodingError"; }

    /// The words for what a JSON value is ("对象", "数组", "文本", "整数", "小数", ...; "空" when there is none).
    [[nodiscard]] static QString shapeOf(const QJsonValue &value);
    /// The user's text for `found` in place of `expected` (see the constructor).
    [[nodiscard]] static QString describe(const QString &field, Expected expected, const QJsonValue &found,
                                          bool inList = false);

private:
    QString m_description;
};
