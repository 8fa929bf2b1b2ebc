/*
 * Holds the installed session in one function-local QPointer, which owns nothing and reads null
 * once the session is destroyed.
 */
#include "SharedSession.h"

#include "SessionStore.h"

#include <QPointer>

namespace {
QPointer<SessionStore> &sessionSlot()
{
    static QPointer<SessionStore> session;
    return session;
}
} // namespace

SessionStore *sharedSession()
{
    return sessionSlot();
}

void setSharedSession(SessionStore *session)
{
    sessionSlot() = session;
}
