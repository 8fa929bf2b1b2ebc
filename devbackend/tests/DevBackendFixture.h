#pragma once
// The set-up every devbackend test program shares: one back end started for the whole program and clients
// signed in as its accounts that live as long as the fixture.

#include "DevBackendHarness.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

namespace harness {

class Fixture
{
public:
    explicit Fixture(QStringList extraArgs = {}) : backend(std::move(extraArgs)) {}

    // Starts the back end; false, with the reason logged, when it does not come up.
    [[nodiscard]] bool start()
    {
        QString error;
        if (backend.start(&error))
            return true;
        qWarning("the back end did not start: %s", qPrintable(error));
        return false;
    }

    // A client the fixture keeps, signed in as the account; it replaces the one kept for the same user
    // (a fresh sign-in after a password change, say). Null when the back end refuses.
    [[nodiscard]] Client *signIn(const Account &account)
    {
        auto client = std::make_unique<Client>(backend);
        if (!client->signInOk(account))
            return nullptr;
        auto &slot = m_clients[account.user];
        slot = std::move(client);
        return slot.get();
    }

    // Starts the back end and signs each account in, into the pointer beside it (the fixture keeps the
    // clients); false, with the reason logged, at the first step that fails.
    [[nodiscard]] bool startSignedIn(std::initializer_list<std::pair<Client **, Account>> signIns)
    {
        if (!start())
            return false;
        for (const auto &[client, account] : signIns) {
            *client = signIn(account);
            if (!*client)
                return false;
        }
        return true;
    }

    BackendProcess backend;

private:
    std::map<QString, std::unique_ptr<Client>> m_clients;
};

} // namespace harness
