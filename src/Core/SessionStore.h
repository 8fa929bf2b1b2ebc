#pragma once

#include "DashboardModels.h"
#include "DeviceIdentity.h"
#include "LifetimeGuard.h"
#include "UserDefaults.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class APIClient;

/// What a manual update check has to tell: its text, and whether the check itself failed.
struct UpdateCheckNote {
    QString text;
    bool failed = false;

    friend bool operator==(const UpdateCheckNote &, const UpdateCheckNote &) = default;
};

/**
 * The one session object: the phase the root view follows, the last account, the update waiting to be shown
 * and the update check. Lives on the main thread; the composition root creates one and keeps it.
 */
class SessionStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application creates the one SessionStore")
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QString account READ account NOTIFY accountChanged)
    /// The pending AppUpdateInfo, or undefined when there is none.
    Q_PROPERTY(QVariant pendingUpdate READ pendingUpdateValue NOTIFY pendingUpdateChanged)
    Q_PROPERTY(bool hasPendingUpdate READ hasPendingUpdate NOTIFY pendingUpdateChanged)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY checkingUpdateChanged)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    enum class Phase { Checking, SignedOut, SignedIn };
    Q_ENUM(Phase)

    static constexpr const char *CookiesKey = "cookie-snapshot";
    static constexpr const char *AccountKey = "last-account";
    static constexpr const char *ManualSignOutKey = "manual-signout-pending";
    static constexpr const char *SkipUpdateKey = "vantrel-skip-update-version";

    /// Moves a legacy "last-account" preference into secure storage and starts saving cookie changes.
    SessionStore(APIClient *client, KeychainStore keychain, UserDefaults defaults, QObject *parent = nullptr);
    ~SessionStore() override;

    /// The run's one session store, as APIClient::shared() is its one client: the composition root installs
    /// it, a test its own. Null while none is installed; a destroyed store uninstalls itself. Main thread only.
    [[nodiscard]] static SessionStore *shared();
    static void setShared(SessionStore *session);

    [[nodiscard]] Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    [[nodiscard]] QString account() const { return m_account; }
    [[nodiscard]] const std::optional<AppUpdateInfo> &pendingUpdate() const { return m_pendingUpdate; }
    [[nodiscard]] QVariant pendingUpdateValue() const;
    [[nodiscard]] bool hasPendingUpdate() const { return m_pendingUpdate.has_value(); }
    [[nodiscard]] bool checkingUpdate() const { return m_checkingUpdate; }
    [[nodiscard]] QString appVersion() const { return m_appVersion; }
    [[nodiscard]] KeychainStore keychain() const { return m_keychain; }
    [[nodiscard]] UserDefaults defaults() const { return m_defaults; }

    /// Restores the saved cookies, probes the session, sets the phase, then checks for an update silently.
    QCoro::Task<> bootstrap();
    /// None on success (after the phase change and the silent update check); else the text to show.
    QCoro::Task<std::optional<QString>> signIn(QString username, QString password);
    QCoro::Task<> signOut();
    /// The back end no longer knows the session: forgets its saved cookies and signs out at once. The account
    /// and the manual sign-out flag stay.
    void endExpiredSession();
    /// Saves the client's cookies under "cookie-snapshot"; an empty jar keeps what is stored.
    QCoro::Task<> persistCookies();
    /// None, or a note for a toast. A check while one runs gives none at once.
    QCoro::Task<std::optional<UpdateCheckNote>> checkForUpdate(bool silent);
    Q_INVOKABLE void skipUpdateVersion(const QString &version);
    /// A forced update stays.
    Q_INVOKABLE void dismissUpdatePrompt();

Q_SIGNALS:
    void phaseChanged();
    void accountChanged();
    void pendingUpdateChanged();
    void checkingUpdateChanged();

private:
    QCoro::Task<> loadAccount();
    /// Removes the saved cookies. The removal is queued in call order: a later read already finds them gone.
    QCoro::Task<> forgetSavedCookies() const;
    void setAccount(const QString &account);

    LifetimeGuard m_lifetime;
    APIClient *m_client;
    KeychainStore m_keychain;
    UserDefaults m_defaults;
    Phase m_phase = Phase::Checking;
    QString m_account;
    bool m_accountSet = false;
    std::optional<AppUpdateInfo> m_pendingUpdate;
    bool m_checkingUpdate = false;
    QString m_appVersion;
};
