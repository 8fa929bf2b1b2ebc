#pragma once

#include <memory>

class QNetworkReply;

/**
 * A handle on a group of requests that can be ended early: a superseded load, a screen or section that goes
 * away. Copies share one state, and a request keeps the copy it was sent under for as long as it runs, across
 * every co_await of the coroutine that sent it. cancel() aborts every request still in flight under it, and
 * each such call throws APIError::cancelled(); a call made under a scope that is already cancelled throws it
 * at once, without sending.
 *
 * Requests name their scope through a ScopedClient (ScopedClient.h), the client bound to one scope. A scope
 * made by child() also ends when its parent is cancelled; cancelling the child leaves the parent alone.
 */
class RequestScope
{
public:
    RequestScope();

    /// Aborts what is in flight under the scope and its children. Waiting callers resume before this returns.
    void cancel() const;
    [[nodiscard]] bool isCancelled() const;
    /// A new scope that also ends when this one is cancelled (at once when it already is).
    [[nodiscard]] RequestScope child() const;

private:
    struct State;
    explicit RequestScope(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    // The transport puts each reply under the scope of its call while it runs.
    friend class APITransport;
    void track(QNetworkReply *reply) const;
    void untrack(QNetworkReply *reply) const;

    std::shared_ptr<State> m_state;
};
