/*
 * Drives the sign-in form: it checks the inputs, runs the sign-in, and keeps or removes the
 * remembered account name in the keychain. Both long steps are coroutines that may outlive the
 * screen, so they take a lifetime token before waiting and test it before touching members again.
 * Flags set ahead of the first wait stop a second submit or prepare from overlapping the first.
 * The tick box can be changed by the user, by a finished sign-in and by the stored state.
 */
#include "LoginViewModel.h"

#include "ActionToast.h"
#include "DeviceIdentity.h"
#include "Lenient.h"
#include "SessionStore.h"

namespace {
QString item() { return QString::fromLatin1(CredentialVault::ItemName); }
} // namespace

LoginViewModel::LoginViewModel(QObject *parent) : QObject(parent), m_session(SessionStore::shared()) {}

// Ends the tokens handed out, which is how a task still waiting learns that the members are gone.
LoginViewModel::~LoginViewModel() { m_lifetime.end(); }

void LoginViewModel::setUsername(const QString &username)
{
    if (m_username == username)
        return;
    // canSubmit is computed from the fields, so its old value must be read before the assignment.
    // With a password present, going from an empty name to "a" turns it from false to true and
    // emits once; going on to "ab" emits nothing.
    const bool before = canSubmit();
    m_username = username;
    Q_EMIT usernameChanged();
    updateCanSubmit(before);
}

void LoginViewModel::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    const bool before = canSubmit();
    m_password = password;
    Q_EMIT passwordChanged();
    updateCanSubmit(before);
}

void LoginViewModel::setShowPassword(bool show)
{
    if (m_showPassword == show)
        return;
    m_showPassword = show;
    Q_EMIT showPasswordChanged();
}

void LoginViewModel::setFocusedField(Field field)
{
    if (m_focused == field)
        return;
    m_focused = field;
    Q_EMIT focusedFieldChanged();
}

void LoginViewModel::setRemember(bool remember)
{
    if (m_remember == remember)
        return;
    m_remember = remember;
    Q_EMIT rememberCredentialsChanged();
}

void LoginViewModel::updateCanSubmit(bool before)
{
    if (canSubmit() != before)
        Q_EMIT canSubmitChanged();
}

bool LoginViewModel::canSubmit() const { return !trimmedBlanks(m_username).isEmpty() && !m_password.isEmpty(); }

void LoginViewModel::submit() { submitTask(); }

QCoro::Task<> LoginViewModel::submitTask()
{
    if (!canSubmit() || m_isSubmitting || !m_session)
        co_return;
    setFocusedField(Field::None);
    const bool hadError = m_errorMessage.has_value();
    // Set before the wait below, so a second submit meanwhile returns at the guard above.
    m_isSubmitting = true;
    m_errorMessage.reset();
    Q_EMIT isSubmittingChanged();
    if (hadError)
        Q_EMIT errorMessageChanged();

    // These decide everything below, whatever the user changes meanwhile.
    const QString name = trimmedBlanks(m_username);
    QString password = m_password;
    const bool remember = m_remember;

    // The rest outlives the screen: on success the tab shell has replaced it before the sign-in returns.
    const LifetimeToken alive = m_lifetime.token();
    const CredentialVault vault(m_session->keychain());
    const KeychainStore keychain = m_session->keychain();
    QPointer<SessionStore> session = m_session;
    // A local copy keeps the callable alive through the wait even if this object is destroyed.
    SignIn signIn = m_signIn;

    std::optional<QString> failure;
    if (signIn)
        failure = co_await signIn(name, password);
    else
        failure = co_await session->signIn(name, password);
    password.clear();

    // From here on members are touched only while the token holds; the keychain work and the toast
    // use locals and run either way.
    if (alive) {
        m_isSubmitting = false;
        Q_EMIT isSubmittingChanged();
    }
    // A failed sign-in leaves the typed password and the stored name as they were.
    if (failure) {
        if (alive) {
            m_errorMessage = *failure;
            Q_EMIT errorMessageChanged();
        }
        co_return;
    }

    if (remember) {
        vault.save(name);
        // Ticks the box again in case it was unticked during the wait, since the name has just
        // been saved.
        if (alive)
            setRemember(true);
    } else {
        keychain.remove(item());
    }
    if (alive)
        setPassword(QString());
    toastSuccess(QString::fromUtf16(remember ? SavedToast : PlainToast));
}

void LoginViewModel::toggleRemember()
{
    // Set first, so a prepareTask still waiting on the keychain does not overwrite this choice
    // with the stored state.
    m_rememberTouched = true;
    setRemember(!m_remember);
    if (!m_session)
        return;
    if (!m_remember)
        m_session->keychain().remove(item());
    else if (canSubmit())
        CredentialVault(m_session->keychain()).save(m_username);
}

void LoginViewModel::prepareCredentials() { prepareTask(); }

QCoro::Task<> LoginViewModel::prepareTask()
{
    if (m_didPrepare || !m_session)
        co_return;
    // Set before the first wait, so a repeated call while the keychain is being read does not fill
    // the form twice.
    m_didPrepare = true;

    const LifetimeToken alive = m_lifetime.token();
    const KeychainStore keychain = m_session->keychain();
    const CredentialVault vault(keychain);

    // The box starts ticked when a name was remembered when the screen was made: read before the
    // clean-up below, which may delete that very item.
    const bool rememberedAtStart = (co_await vault.load()).has_value();
    // The screen or the session store may have gone during a wait, so both are tested after each
    // one.
    if (!alive || !m_session)
        co_return;
    if (!m_rememberTouched)
        setRemember(rememberedAtStart);

    UserDefaults defaults = m_session->defaults();
    const QString manualKey = QString::fromLatin1(SessionStore::ManualSignOutKey);
    if (defaults.flag(manualKey))
        defaults.setFlag(manualKey, false);

    // An item of older versions that still holds a password goes without being read further.
    const std::optional<QString> raw = co_await keychain.read(item());
    if (!alive || !m_session)
        co_return;
    // The raw text is searched for the quoted key, so an account name that merely contains the
    // word password does not match.
    if (raw && raw->contains(QLatin1String("\"password\"")))
        keychain.remove(item());

    // Loaded again because the clean-up above may have removed the item that the first load found.
    const std::optional<SavedCredentials> saved = co_await vault.load();
    if (!alive || !m_session)
        co_return;
    if (saved) {
        setUsername(saved->username);
        setPassword(QString());
        setRemember(true);
        setFocusedField(Field::Password);
    } else {
        // With no stored name the session's account is offered, and the focus goes to the first
        // field still to be filled: the name if that account is empty, otherwise the password.
        setUsername(m_session->account());
        setFocusedField(m_username.isEmpty() ? Field::Username : Field::Password);
    }
}
