/*
 * Declares the dashboard's reply records as value types that QML can read. Each is a plain struct
 * filled by its static fromJson and compared member by member. The properties are CONSTANT and
 * have no change signal, so an update reaches QML by replacing the whole value.
 */
#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The dashboard's counters.
struct DashboardStats {
    // Q_GADGET gives the struct a meta-object without making it a QObject, so it stays copyable.
    // The macro ends in a private section, which is why "public:" has to follow before the
    // members.
    Q_GADGET
    QML_VALUE_TYPE(dashboardStats)
    Q_PROPERTY(qint64 totalCards MEMBER totalCards CONSTANT)
    Q_PROPERTY(qint64 activeCards MEMBER activeCards CONSTANT)
    Q_PROPERTY(qint64 onlineCards MEMBER onlineCards CONSTANT)
    Q_PROPERTY(qint64 totalSoftware MEMBER totalSoftware CONSTANT)
    Q_PROPERTY(qint64 totalUsers MEMBER totalUsers CONSTANT)
    Q_PROPERTY(qint64 todayAccess MEMBER todayAccess CONSTANT)

public:
    // The zero defaults match what fromJson yields for a missing counter, so a default-made value
    // equals one read from an empty object.
    qint64 totalCards = 0;
    qint64 activeCards = 0;
    qint64 onlineCards = 0;
    qint64 totalSoftware = 0;
    qint64 totalUsers = 0;
    qint64 todayAccess = 0;

    [[nodiscard]] static DashboardStats fromJson(const QJsonValue &value);
    friend bool operator==(const DashboardStats &, const DashboardStats &) = default;
};

/// The number of unread feedback messages.
struct UnreadCount {
    Q_GADGET
    QML_VALUE_TYPE(unreadCount)
    Q_PROPERTY(qint64 count MEMBER count CONSTANT)

public:
    qint64 count = 0;

    [[nodiscard]] static UnreadCount fromJson(const QJsonValue &value);
    friend bool operator==(const UnreadCount &, const UnreadCount &) = default;
};

/// The update check's reply; the prompt is shown once per identity().
struct AppUpdateInfo {
    Q_GADGET
    QML_VALUE_TYPE(appUpdateInfo)
    Q_PROPERTY(QString client MEMBER client CONSTANT)
    Q_PROPERTY(bool hasUpdate MEMBER hasUpdate CONSTANT)
    Q_PROPERTY(bool forceUpdate MEMBER forceUpdate CONSTANT)
    Q_PROPERTY(QString latestVersion MEMBER latestVersion CONSTANT)
    Q_PROPERTY(QString currentVersion MEMBER currentVersion CONSTANT)
    Q_PROPERTY(QString updateURL MEMBER updateURL CONSTANT)
    Q_PROPERTY(QString updateContent MEMBER updateContent CONSTANT)
    Q_PROPERTY(QString minVersion MEMBER minVersion CONSTANT)
    Q_PROPERTY(QString pushedAt MEMBER pushedAt CONSTANT)
    Q_PROPERTY(QString sha256 MEMBER sha256 CONSTANT)
    Q_PROPERTY(QString identity READ identity CONSTANT)

public:
    QString client;
    // Both flags are read independently: forceUpdate can be true while hasUpdate is false, so code
    // using them has to decide which one counts.
    bool hasUpdate = false;
    bool forceUpdate = false;
    QString latestVersion;
    QString currentVersion;
    QString updateURL;     ///< absolute, or relative to the base URL
    QString updateContent; ///< release notes, exactly as sent
    QString minVersion;
    QString pushedAt;
    QString sha256;

    /// client + "-" + latestVersion.
    [[nodiscard]] QString identity() const;

    [[nodiscard]] static AppUpdateInfo fromJson(const QJsonValue &value);
    // Compares every member, so it is stricter than identity(): two replies that differ only in
    // pushedAt are unequal but share an identity.
    friend bool operator==(const AppUpdateInfo &, const AppUpdateInfo &) = default;
};
