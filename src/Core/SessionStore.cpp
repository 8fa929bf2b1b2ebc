/*
 * Drives the sign-in phase, the saved account and cookies, and the update prompt. bootstrap()
 * restores the cookies and probes the back end to choose the phase; signIn(), signOut() and
 * endExpiredSession() move it afterwards. Cookie changes posted through Notifications save the
 * cookies again. Coroutines that use members after a wait take a lifetime token first and test it
 * on resuming, because the store may be destroyed meanwhile.
 */
#include "SessionStore.h"

#include "APIClient.h"
#include "AppError.h"
#include "Notifications.h"
#include "Outcome.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

/// The error's own text; "检查更新失败" for an error that carries none.
QString updateCheckFailure(const std::exception_ptr &error)
{
    // An exception_ptr can only be inspected by rethrowing it. Other exception types, and an
    // AppError with empty text, fall through to the fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        QString text = e.errorDescription();
        if (!text.isEmpty())
            return text;
    } catch (...) {}
    return QStringLiteral("检查更新失败");
}

} // namespace

namespace {
// The slot does not own the store: QPointer turns null when the store is destroyed, so shared()
// then gives null.
QPointer<SessionStore> &sharedSlot()
{
    static QPointer<SessionStore> session;
    return session;
}
} // namespace

SessionStore *SessionStore::shared() { return sharedSlot(); }

void SessionStore::setShared(SessionStore *session) { sharedSlot() = session; }

SessionStore::SessionStore(APIClient *client, KeychainStore keychain, UserDefaults defaults, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_keychain(std::move(keychain))
    , m_defaults(std::move(defaults))
    , m_appVersion(QCoreApplication::applicationVersion())
{
    if (m_appVersion.isEmpty())
        m_appVersion = QStringLiteral("1.8.1");

    // Older installs kept the last account in the preferences: move it into secure storage once.
    const std::optional<QString> legacy = m_defaults.string(key(AccountKey));
    if (legacy && !legacy->isEmpty()) {
        m_keychain.save(*legacy, key(AccountKey)); // queued: a later read sees it without waiting here
        m_defaults.remove(key(AccountKey));
        setAccount(*legacy);
    } else {
        // The task is not awaited, as a constructor cannot wait; the coroutine runs on by itself
        // and the account arrives later through setAccount().
        loadAccount();
    }

    connect(&Notifications::instance(), &Notifications::sessionCookiesChanged, this, [this] { persistCookies(); });
}

// From here on the tokens read false, so a coroutine that resumes later leaves the members alone.
SessionStore::~SessionStore() { m_lifetime.end(); }

void SessionStore::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SessionStore::setAccount(const QString &account)
{
    // Set even when the name is unchanged, so that a read still waiting in loadAccount() cannot
    // overwrite it.
    m_accountSet = true;
    if (m_account == account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
}

QVariant SessionStore::pendingUpdateValue() const
{
    return m_pendingUpdate ? QVariant::fromValue(*m_pendingUpdate) : QVariant();
}

QCoro::Task<> SessionStore::loadAccount()
{
    const LifetimeToken alive = m_lifetime.token();
    // The copy lives in the coroutine's frame, so it outlasts the store if that is destroyed
    // during the read.
    const KeychainStore keychain = m_keychain;
    const std::optional<QString> stored = co_await keychain.read(key(AccountKey));
    // A sign-in that finished first knows better.
    if (!alive || m_accountSet)
        co_return;
    setAccount(stored.value_or(QString()));
}

QCoro::Task<> SessionStore::bootstrap()
{
    const LifetimeToken alive = m_lifetime.token();
    const KeychainStore keychain = m_keychain;
    APIClient *client = m_client;

    setPhase(Phase::Checking);

    // The first screen waits on this read, the other reads of the launch on nothing.
    const std::optional<QString> saved = co_await keychain.readFirst(key(CookiesKey));
    if (!alive)
        co_return;
    if (saved) {
        if (const auto cookies = CookieSnapshot::decodeList(saved->toUtf8()))
            client->restoreCookies(*cookies);
    }

    QCoro::Task<Outcome<QByteArray>> probing = settle(client->getData(QStringLiteral("/admin/custom_dashboard/data")));
    const Outcome<QByteArray> probe = co_await std::move(probing);
    // A cancelled probe means the client went away: nothing is left to decide.
    if (!alive || probe.cancelled())
        co_return;
    // Any error but a cancellation counts as signed out, a failed connection included. The cookies
    // in secure storage are not removed here.
    const bool signedIn = !probe.error;
    if (!signedIn)
        client->clearSession();
    setPhase(signedIn ? Phase::SignedIn : Phase::SignedOut);
    // A slot on phaseChanged may have destroyed the store, hence the second test without a wait in
    // between.
    if (!alive)
        co_return;

    co_await checkForUpdate(true);
}

// Gives nothing on success or when the store has gone, an empty string for a cancelled login, and
// the text to show for any other failure. The account and cookies are saved before the phase
// changes, so observers of SignedIn find both stored or at least attempted.
QCoro::Task<std::optional<QString>> SessionStore::signIn(QString username, QString password)
{
    const LifetimeToken alive = m_lifetime.token();
    const KeychainStore keychain = m_keychain;
    APIClient *client = m_client;

    QCoro::Task<Outcome<LoginResult>> signingIn = settle(client->login(username, password));
    const Outcome<LoginResult> result = co_await std::move(signingIn);
    password.clear();
    if (!alive)
        co_return std::nullopt;
    if (result.cancelled())
        co_return QString(); // not a success, and nothing to report
    if (result.error)
        co_return describeError(result.error);
    if (!result.value->success) {
        const QString message = result.value->message.value_or(QString());
        co_return message.isEmpty() ? QStringLiteral("登录失败，请检查账号与密码") : message;
    }

    setAccount(username);
    co_await keychain.save(username, key(AccountKey));
    if (!alive)
        co_return std::nullopt;
    co_await persistCookies();
    if (!alive)
        co_return std::nullopt;
    setPhase(Phase::SignedIn);
    if (!alive)
        co_return std::nullopt;
    co_await checkForUpdate(true);
    co_return std::nullopt;
}

QCoro::Task<> SessionStore::signOut()
{
    const LifetimeToken alive = m_lifetime.token();
    APIClient *client = m_client;

    QCoro::Task<Outcome<QString>> signingOut = settle(client->getText(QStringLiteral("/admin/logout")));
    const Outcome<QString> reply = co_await std::move(signingOut);
    // The local sign-out completes whatever the back end says, unless the client itself is gone.
    if (!alive || reply.cancelled())
        co_return;
    client->clearSession();
    // Awaited, so the removal has ended before SignedOut is announced.
    co_await forgetSavedCookies();
    if (!alive)
        co_return;
    m_defaults.setFlag(key(ManualSignOutKey), true);
    setPhase(Phase::SignedOut);
}

// Sends no logout request and leaves the manual sign-out flag alone. The removal is started but
// not awaited, so the phase changes without waiting for storage.
void SessionStore::endExpiredSession()
{
    forgetSavedCookies();
    setPhase(Phase::SignedOut);
}

QCoro::Task<> SessionStore::forgetSavedCookies() const { return m_keychain.remove(key(CookiesKey)); }

QCoro::Task<> SessionStore::persistCookies()
{
    const QList<CookieSnapshot> cookies = m_client->cookieSnapshot();
    // An empty list writes nothing and leaves the stored entry as it was; removing it is left to
    // forgetSavedCookies().
    if (cookies.isEmpty())
        co_return;
    // Nothing of this store is touched after the save starts.
    co_await m_keychain.save(QString::fromUtf8(CookieSnapshot::encodeList(cookies)), key(CookiesKey));
}

// A silent check returns no note and respects a skipped version. A call made while another check
// runs returns nothing at once.
QCoro::Task<std::optional<UpdateCheckNote>> SessionStore::checkForUpdate(bool silent)
{
    if (m_checkingUpdate)
        co_return std::nullopt;
    const LifetimeToken alive = m_lifetime.token();
    APIClient *client = m_client;

    m_checkingUpdate = true;
    Q_EMIT checkingUpdateChanged();

    QCoro::Task<Outcome<AppUpdateInfo>> checking = settle(client->checkAppUpdate(m_appVersion));
    const Outcome<AppUpdateInfo> checked = co_await std::move(checking);
    if (!alive)
        co_return std::nullopt;
    const std::optional<AppUpdateInfo> &info = checked.value;
    if (checked.cancelled()) {
        m_checkingUpdate = false;
        Q_EMIT checkingUpdateChanged();
        co_return std::nullopt;
    }

    std::optional<UpdateCheckNote> result;
    bool pendingChanged = false;
    if (info && info->hasUpdate && !info->latestVersion.isEmpty() && !info->updateURL.isEmpty()) {
        // With 2.0.0 skipped, a silent check that finds 2.0.0 offers nothing; finding 2.0.1, a
        // forced update or a check that is not silent still sets the pending update.
        const bool skipped = silent && !info->forceUpdate
                             && m_defaults.string(key(SkipUpdateKey)) == std::optional<QString>(info->latestVersion);
        if (!skipped) {
            // Compared before the assignment, so finding the same update again emits no signal.
            pendingChanged = m_pendingUpdate != info;
            m_pendingUpdate = info;
        }
    } else if (info) {
        if (!silent)
            result = UpdateCheckNote{QStringLiteral("当前已是最新版本 v") + m_appVersion, false};
    } else if (!silent) {
        // A failure is one whatever its words say.
        result = UpdateCheckNote{updateCheckFailure(checked.error), true};
    }
    // The flag and the pending update are both settled before the first signal, so slots see the
    // check as finished.
    m_checkingUpdate = false;

    if (pendingChanged)
        Q_EMIT pendingUpdateChanged();
    Q_EMIT checkingUpdateChanged();
    co_return result;
}

void SessionStore::skipUpdateVersion(const QString &version)
{
    // Stored before the early return, so the choice is kept even when no prompt is pending.
    m_defaults.setString(key(SkipUpdateKey), version);
    if (!m_pendingUpdate)
        return;
    m_pendingUpdate.reset();
    Q_EMIT pendingUpdateChanged();
}

void SessionStore::dismissUpdatePrompt()
{
    // A forced update stays pending. Nothing is stored on dismissal, so a later check can offer
    // the same version again.
    if (!m_pendingUpdate || m_pendingUpdate->forceUpdate)
        return;
    m_pendingUpdate.reset();
    Q_EMIT pendingUpdateChanged();
}
