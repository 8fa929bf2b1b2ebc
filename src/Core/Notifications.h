#pragma once

#include <QObject>

/// The application-wide notification centre: the client posts cookie changes, screen models post a lost sign-in
/// and a failed refresh.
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
    /// A screen that had loaded failed to refresh: its data stay, and the composition root toasts `text`.
    void postRefreshFailed(const QString &text) { Q_EMIT refreshFailed(text); }

Q_SIGNALS:
    void sessionExpired();
    void sessionCookiesChanged();
    void refreshFailed(const QString &text);

private:
    Notifications() = default;
};
