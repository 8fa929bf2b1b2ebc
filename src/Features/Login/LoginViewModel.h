#pragma once

#include "SessionStore.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "LoadableViewModel.h"

/**
 * The sign-in screen's state and rules: when the button is enabled, the sign-in itself, and remembering the
 * account name (never the password, which lives only in this object while the screen shows).
 */
class LoginViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(bool rememberCredentials READ rememberCredentials NOTIFY rememberCredentialsChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    /// "" while there is no failure to show.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(Field focusedField READ focusedField WRITE setFocusedField NOTIFY focusedFieldChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)

public:
    enum class Field { None, Username, Password };
    Q_ENUM(Field)

    static constexpr const char16_t *SavedToast = u"登录成功，账号已保存";
    static constexpr const char16_t *PlainToast = u"登录成功";

    /// What the sign-in button calls; the session store's signIn unless a test replaces it.
    using SignIn = std::function<QCoro::Task<std::optional<QString>>(QString username, QString password)>;

    explicit LoginViewModel(QObject *parent = nullptr);
    ~LoginViewModel() override;

    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &username);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool show);
    [[nodiscard]] bool rememberCredentials() const { return m_remember; }
    [[nodiscard]] bool isSubmitting() const { return m_isSubmitting; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    [[nodiscard]] bool hasError() const { return m_errorMessage.has_value(); }
    [[nodiscard]] Field focusedField() const { return m_focused; }
    void setFocusedField(Field field);

    /// A name with something besides blanks and a non-empty password (blanks count).
    [[nodiscard]] bool canSubmit() const;

    /// Starts a sign-in unless one runs or the inputs are not complete.
    Q_INVOKABLE void submit();
    /// The "记住账号" row: untick forgets the stored name at once, tick stores it when the form is complete.
    Q_INVOKABLE void toggleRemember();
    /// Fills the form from what is stored; runs once per screen, however often it comes into view.
    Q_INVOKABLE void prepareCredentials();

    // The same steps as tasks, for tests that wait for them.
    QCoro::Task<> submitTask();
    QCoro::Task<> prepareTask();

    void setSignIn(SignIn signIn) { m_signIn = std::move(signIn); }

Q_SIGNALS:
    void usernameChanged();
    void passwordChanged();
    void showPasswordChanged();
    void rememberCredentialsChanged();
    void isSubmittingChanged();
    void errorMessageChanged();
    void focusedFieldChanged();
    void canSubmitChanged();

private:
    void setRemember(bool remember);
    void updateCanSubmit(bool before);

    LifetimeGuard m_lifetime;
    /// The shared session store when the screen was made.
    QPointer<SessionStore> m_session;
    SignIn m_signIn;
    QString m_username;
    QString m_password;
    bool m_showPassword = false;
    bool m_remember = false;
    bool m_isSubmitting = false;
    std::optional<QString> m_errorMessage;
    Field m_focused = Field::None;
    bool m_didPrepare = false;
    /// Toggled before the stored state was read: the user's choice wins.
    bool m_rememberTouched = false;
};
