#pragma once

#include "KeychainStore.h"

#include <QString>

#include <QCoroTask>

#include <optional>

/// The remembered sign-in name, stored as {"username": name}.
struct SavedCredentials {
    QString username;

    friend bool operator==(const SavedCredentials &, const SavedCredentials &) = default;
};

/// The remembered account name in secure storage (never the password).
class CredentialVault
{
public:
    static constexpr const char *ItemName = "login-credentials";

    explicit CredentialVault(KeychainStore store) : m_store(std::move(store)) {}

    /// None when nothing is stored, the text does not decode, or the name is empty.
    QCoro::Task<std::optional<SavedCredentials>> load() const;
    /// Stores the name trimmed of blanks; a name of blanks only stores nothing and keeps what is stored.
    QCoro::Task<> save(QString username) const;

    /// The stored form of a name.
    [[nodiscard]] static QByteArray encode(const SavedCredentials &credentials);
    [[nodiscard]] static std::optional<SavedCredentials> decode(const QString &text);

private:
    KeychainStore m_store;
};

/// The per-install identifier and the device descriptor whose hash the sign-in sends as "device_fp".
class DeviceIdentity
{
public:
    static constexpr const char *InstallIdItem = "install-id";

    explicit DeviceIdentity(KeychainStore store) : m_store(std::move(store)) {}

    /// The stored identifier; made (a lower-case UUID) and stored when there is none.
    QCoro::Task<QString> installId() const;
    /// The thirteen device facts joined with "|", the install identifier last.
    QCoro::Task<QString> descriptor() const;
    /// SHA-256 of the descriptor in lowercase hex.
    QCoro::Task<QString> fingerprint() const;

    /// The first twelve parts of the descriptor, each a plain text.
    [[nodiscard]] static QStringList deviceFacts();

private:
    KeychainStore m_store;
};
