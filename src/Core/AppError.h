#pragma once

#include <QString>
#include <exception>

/// Base of the errors that carry a text for the user (APIError, CryptoError).
class AppError : public std::exception
{
public:
    /// The text a screen shows; never empty.
    [[nodiscard]] virtual QString errorDescription() const = 0;
    const char *what() const noexcept override { return "AppError"; }
};

/// The text to show for any exception caught at a screen-model boundary.
[[nodiscard]] QString describeError(const std::exception_ptr &error,
                                    const QString &fallback = QStringLiteral("操作失败"));
