#pragma once

#include <QObject>

/// The application-wide notification centre: the client posts cookie changes, screen models post a lost sign-in.
class Notifications : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *SessionExpiredName = "vantrel.sessionExpired";
    static constexpr const char *SessionCookiesChangedName = "vantrelSessionCookiesChanged";

    /// The one instance; lives as long as the process.
    [[nodiscard]] static Notifications &instance();

    void postSessionExpired() { Q_EMIT sessionExpired(); }
    void postSessionCookiesChanged() { Q_EMIT sessionCookiesChanged(); }

Q_SIGNALS:
    void sessionExpired();
    void sessionCookiesChanged();

private:
    Notifications() = default;
};
