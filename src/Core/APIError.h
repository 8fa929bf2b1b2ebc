#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>

/// The error of every back-end call; its description is the text screens show.
class APIError : public AppError
{
public:
    enum class Kind { Transport, Http, Server, Decoding, NotAuthenticated, InvalidResponse };

    static APIError transport(const QString &text) { return APIError(Kind::Transport, 0, text); }
    static APIError http(int status, const QString &message) { return APIError(Kind::Http, status, message); }
    static APIError server(const QString &text) { return APIError(Kind::Server, 0, text); }
    static APIError decoding(const QString &detail) { return APIError(Kind::Decoding, 0, detail); }
    static APIError notAuthenticated() { return APIError(Kind::NotAuthenticated, 0, {}); }
    static APIError invalidResponse() { return APIError(Kind::InvalidResponse, 0, {}); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int status() const { return m_status; }      ///< Http only
    [[nodiscard]] QString payload() const { return m_text; }   ///< the case's text (message, detail)
    [[nodiscard]] bool isNotAuthenticated() const { return m_kind == Kind::NotAuthenticated; }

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
