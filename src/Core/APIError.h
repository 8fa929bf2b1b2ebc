#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>

#include <exception>

/// The error of every back-end call; its description is the text screens show.
class APIError : public AppError
{
public:
    enum class Kind { Transport, Http, Server, Decoding, NotAuthenticated, InvalidResponse, Cancelled };

    static APIError transport(const QString &text) { return APIError(Kind::Transport, 0, text); }
    static APIError http(int status, const QString &message) { return APIError(Kind::Http, status, message); }
    static APIError server(const QString &text) { return APIError(Kind::Server, 0, text); }
    static APIError decoding(const QString &detail) { return APIError(Kind::Decoding, 0, detail); }
    static APIError notAuthenticated() { return APIError(Kind::NotAuthenticated, 0, {}); }
    static APIError invalidResponse() { return APIError(Kind::InvalidResponse, 0, {}); }
    /// A call ended early: its scope was cancelled or its client went away. Ends silently wherever it lands.
    static APIError cancelled() { return APIError(Kind::Cancelled, 0, {}); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int status() const { return m_status; }      ///< Http only
    [[nodiscard]] QString payload() const { return m_text; }   ///< the case's text (message, detail)
    [[nodiscard]] bool isNotAuthenticated() const { return m_kind == Kind::NotAuthenticated; }
    [[nodiscard]] bool isCancelled() const { return m_kind == Kind::Cancelled; }

    /// Whether the error is a cancelled call (which nobody reports).
    [[nodiscard]] static bool isCancellation(const std::exception_ptr &error);

    [[nodiscard]] QString errorDescription() const override;

    /// The server's message in a failed reply body, or "".
    [[nodiscard]] static QString extractMessage(const QByteArray &body);

private:
    APIError(Kind kind, int status, QString text) : m_kind(kind), m_status(status), m_text(std::move(text)) {}
    Kind m_kind;
    int m_status;
    QString m_text;
};

/// A reply that does not decode into the record asked for; the client turns it into APIError::decoding.
class DecodingError : public std::exception
{
public:
    explicit DecodingError(QString description) : m_description(std::move(description)) {}
    [[nodiscard]] QString description() const { return m_description; }
    const char *what() const noexcept override { return "DecodingError"; }

private:
    QString m_description;
};
