#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

/**
 * One text item per account name in the platform's secure storage (Secret Service, the Keychain), under
 * one service identifier. Never falls back to insecure storage; every failure is silent.
 *
 * Operations of all stores in the process run one at a time in the order they were called, so a read
 * issued after a save sees the saved value even when the save's task was not awaited; only readFirst goes
 * ahead, and never of an operation on its own item. A call still waiting
 * when the application ends throws APIError::cancelled(), like a request whose scope ended, and so does one
 * made after.
 */
class KeychainStore
{
public:
    explicit KeychainStore(QString service) : m_service(std::move(service)) {}

    [[nodiscard]] QString service() const { return m_service; }

    /// Replaces the item's text in place: a failed write keeps the old text.
    QCoro::Task<> save(QString text, QString account) const;
    /// The item's text; none when it is missing, unreadable or not valid UTF-8.
    QCoro::Task<std::optional<QString>> read(QString account) const;
    /// As read, but ahead of the operations still waiting on other items (behind those on this item, and
    /// behind earlier readFirst calls): for the one read that the first screen waits on.
    QCoro::Task<std::optional<QString>> readFirst(QString account) const;
    /// Deletes the item; "delete" is a keyword.
    QCoro::Task<> remove(QString account) const;

    /// While one lives, the operations of every store wait without starting. A job already running cannot be
    /// overtaken, so one held from the first operation of a launch lets the readFirst handed in after the
    /// others still run first. Its end starts what waits.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

private:
    QString m_service;
};
