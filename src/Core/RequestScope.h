#pragma once

#include <QPointer>

#include <memory>
#include <vector>

class QNetworkReply;

namespace request_scope_detail {
struct State {
    bool cancelled = false;
    std::vector<QPointer<QNetworkReply>> replies; ///< in flight under the scope
    std::vector<std::weak_ptr<State>> inner;      ///< scopes used while this one was current
};
using StatePtr = std::shared_ptr<State>;
} // namespace request_scope_detail

/**
 * A handle on a group of requests that can be ended early: a superseded load, a screen or section that goes
 * away. Copies share one state. cancel() aborts every request still in flight under it, and each such call
 * throws APIError::cancelled(); a call made under a scope that is already cancelled throws it at once,
 * without sending.
 *
 * Requests name their scope through a ScopedClient (ScopedClient.h), the client bound to one scope. A scope
 * made by child() also ends when its parent is cancelled; cancelling the child leaves the parent alone.
 *
 * Use is what ScopedClient is built on, and the older way still found in some screens: while a Use lives,
 * the client's calls made on this thread belong to its scope, so such code must make its calls before its
 * first co_await. A scope used while another is current also becomes that one's child.
 */
class RequestScope
{
public:
    RequestScope() : m_state(std::make_shared<request_scope_detail::State>()) {}

    /// Aborts what is in flight under the scope and its inner scopes. Waiting callers resume before this returns.
    void cancel() const;
    [[nodiscard]] bool isCancelled() const { return m_state->cancelled; }
    /// A new scope that also ends when this one is cancelled (at once when it already is).
    [[nodiscard]] RequestScope child() const;

    /// While it lives, client calls made on this thread belong to the scope.
    class Use
    {
    public:
        explicit Use(const RequestScope &scope) : Use(scope.m_state) {}
        explicit Use(request_scope_detail::StatePtr state);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        request_scope_detail::StatePtr m_previous;
    };

    /// The scope calls made now belong to; null outside any Use.
    [[nodiscard]] static request_scope_detail::StatePtr current();

private:
    explicit RequestScope(request_scope_detail::StatePtr state) : m_state(std::move(state)) {}

    request_scope_detail::StatePtr m_state;
};
