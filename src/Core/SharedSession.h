#pragma once

class SessionStore;

/// The run's one session store, as APIClient::shared() is its one client: the composition root installs
/// it, a test its own. Null while none is installed; a destroyed store uninstalls itself. Main thread only.
[[nodiscard]] SessionStore *sharedSession();
void setSharedSession(SessionStore *session);
