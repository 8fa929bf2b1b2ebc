#pragma once

#include "LifetimeGuard.h"
#include "SessionStore.h"
#include "ToastCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroQmlTask>
#include <QCoroTask>

/// The dashboard frame's two session actions, each answering in a toast: sign-out and the manual update check.
class DashboardActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The session's version text, for the footer.
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    /// True while an update check runs; the footer is disabled meanwhile.
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY checkingUpdateChanged)

public:
    static constexpr const char16_t *SignedOutText = u"已退出登录";

    /// Acts on the session store shared when it is made.
    explicit DashboardActions(QObject *parent = nullptr);
    ~DashboardActions() override;

    [[nodiscard]] QString appVersion() const;
    [[nodiscard]] bool checkingUpdate() const { return m_session && m_session->checkingUpdate(); }

    /// Ends the session without asking, then says so; the toast comes whatever the back end answered.
    /// A tap while a sign-out runs does nothing.
    Q_INVOKABLE QCoro::QmlTask signOut();
    /// Checks for an update; a note back becomes a toast, in the error style when the check failed.
    Q_INVOKABLE QCoro::QmlTask checkForUpdate();

    /// The toast style of an update check's note: error for a failed check, whatever its words.
    [[nodiscard]] static ToastStyle::Value updateToastStyle(const UpdateCheckNote &note);

    QCoro::Task<> signOutTask();
    QCoro::Task<> checkForUpdateTask();

Q_SIGNALS:
    void checkingUpdateChanged();

private:
    QPointer<SessionStore> m_session;
    /// Ended first thing in the destructor: a sign-out outlives this object (the shell goes with the session).
    LifetimeGuard m_lifetime;
    bool m_signingOut = false;
};
