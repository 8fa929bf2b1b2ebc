#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows of the operations-center lists, read from the back end's JSON by the sections' tolerant readers
// (a missing or mistyped field gives the empty value), with the roles the rows show. An id of 0 is what a
// missing or unreadable id reads as: such a row offers no write. The state roles (a row selected, being
// edited, its write under way) are not in the record: the list answers them from its marks.

/// A sub-account of the signed-in vendor.
struct OpsSubAccount {
    enum Role {
        TitleRole = Qt::UserRole + 1,
        UsernameRole,
        ActiveRole,
        StatusTextRole,
        ToggleLabelRole,
        HasIdRole,
        SwitchingRole,
        DeletingRole
    };

    qint64 id = 0;
    QString username;
    bool isActive = false;

    [[nodiscard]] static OpsSubAccount fromJson(const QJsonObject &o);
    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles() { return {SwitchingRole, DeletingRole}; }
    [[nodiscard]] QVariant data(int role) const;
    friend bool operator==(const OpsSubAccount &, const OpsSubAccount &) = default;
};

/// An instance a new sub-account can be granted.
struct OpsGrantableInstance {
    enum Role { NameRole = Qt::UserRole + 1, SelectedRole, HasIdRole };

    qint64 id = 0;
    QString name;

    [[nodiscard]] static OpsGrantableInstance fromJson(const QJsonObject &o);
    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles() { return {SelectedRole}; }
    [[nodiscard]] QVariant data(int role) const;
    friend bool operator==(const OpsGrantableInstance &, const OpsGrantableInstance &) = default;
};

/// One verification of a card.
struct OpsVerifyLog {
    enum Role {
        PassedRole = Qt::UserRole + 1,
        OutcomeLabelRole,
        SoftwareNameRole,
        TimeRole,
        ReasonRole,
        KeyLineRole,
        IpRole
    };

    qint64 id = 0;
    QString result;
    QString outcomeLabel;
    QString softwareName;
    QString timestamp;
    QString reason;
    QString cardKeyMasked;
    QString ip;

    [[nodiscard]] static OpsVerifyLog fromJson(const QJsonObject &o);
    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles() { return {}; }
    [[nodiscard]] QVariant data(int role) const;
    /// Anything but "success" is a rejection.
    [[nodiscard]] bool passed() const { return result == u"success"; }
    friend bool operator==(const OpsVerifyLog &, const OpsVerifyLog &) = default;
};

/// A subscription order of any tenant.
struct OpsOrder {
    enum Role {
        SelectedRole = Qt::UserRole + 1,
        OrderNoRole,
        AmountRole,
        PaidRole,
        MetaRole,
        MetaPartsRole,
        StatusLabelRole,
        StatusKindRole,
        HasIdRole
    };

    qint64 id = 0;
    QString orderNo;
    QString outTradeNo;
    QString amount;
    QString status;
    QString statusLabel;
    QString ownerUsername;
    qint64 ownerId = 0;
    QString planLabel;
    QString providerLabel;
    QString paidAt;
    QString createdAt;

    [[nodiscard]] static OpsOrder fromJson(const QJsonObject &o);
    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles() { return {SelectedRole}; }
    [[nodiscard]] QVariant data(int role) const;
    /// The owner, the plan, the channel and the time, in this order.
    [[nodiscard]] QStringList metaParts() const;
    friend bool operator==(const OpsOrder &, const OpsOrder &) = default;
};

/// A tenant of the service.
struct OpsTenant {
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DetailRole,
        PillTextRole,
        PillKindRole,
        ActiveRole,
        EditingRole,
        HasIdRole,
        AdjustingRole,
        BanningRole,
        SavingQuotasRole,
        ResettingRole
    };

    qint64 id = 0;
    QString username;
    bool isActive = false;
    bool subActive = false;
    /// As the back end sent them (the quota fields start from them); "" when missing.
    QString softwareLimit;
    QString dailyCardLimit;
    qint64 softwareCount = 0;
    qint64 subDaysLeft = 0;

    [[nodiscard]] static OpsTenant fromJson(const QJsonObject &o);
    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles()
    {
        return {EditingRole, AdjustingRole, BanningRole, SavingQuotasRole, ResettingRole};
    }
    [[nodiscard]] QVariant data(int role) const;
    /// "banned", "active" or "expired".
    [[nodiscard]] QString pillKind() const;
    friend bool operator==(const OpsTenant &, const OpsTenant &) = default;
};

/// A redemption code.
struct OpsRedemptionCode {
    enum Role { CodeRole = Qt::UserRole + 1, UsedRole, HasIdRole, DeletingRole };

    qint64 id = 0;
    QString code;
    QString status;

    [[nodiscard]] static OpsRedemptionCode fromJson(const QJsonObject &o);
    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles() { return {DeletingRole}; }
    [[nodiscard]] QVariant data(int role) const;
    friend bool operator==(const OpsRedemptionCode &, const OpsRedemptionCode &) = default;
};

/// A device fingerprint on the global blacklist.
struct OpsBlacklistEntry {
    enum Role { FingerprintRole = Qt::UserRole + 1, ReasonLineRole, HasIdRole, RemovingRole };

    qint64 id = 0;
    QString fingerprint;
    QString reason;

    [[nodiscard]] static OpsBlacklistEntry fromJson(const QJsonObject &o);
    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles() { return {RemovingRole}; }
    [[nodiscard]] QVariant data(int role) const;
    friend bool operator==(const OpsBlacklistEntry &, const OpsBlacklistEntry &) = default;
};

/// The size of one database table (it has no id: the list starts afresh on each reply).
struct OpsTableSize {
    enum Role { NameRole = Qt::UserRole + 1, SizeRole };

    qint64 id = 0;
    QString name;
    QString size;

    [[nodiscard]] static QHash<int, QByteArray> roleNames();
    [[nodiscard]] static QList<int> stateRoles() { return {}; }
    [[nodiscard]] QVariant data(int role) const;
    friend bool operator==(const OpsTableSize &, const OpsTableSize &) = default;
};
