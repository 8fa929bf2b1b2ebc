#include "RequestScope.h"

#include <QNetworkReply>

#include <algorithm>

namespace {
thread_local request_scope_detail::StatePtr t_current;
}

void RequestScope::cancel() const
{
    m_state->cancelled = true;
    // abort() resumes the waiting call at once, which removes its reply from the list: work on a copy.
    const std::vector<QPointer<QNetworkReply>> replies = std::move(m_state->replies);
    m_state->replies.clear();
    const std::vector<std::weak_ptr<request_scope_detail::State>> inner = std::move(m_state->inner);
    m_state->inner.clear();
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply || !reply->isRunning())
            continue;
        reply->abort();
        // The failure the network thread may already have queued for the reply (all of them fail together when
        // the back end goes away) would reach it after the abort's own error, and Qt warns about a second error.
        // Its call has resumed and let go of it, so it can go now, and the queued report with it.
        delete reply.data();
    }
    for (const std::weak_ptr<request_scope_detail::State> &scope : inner) {
        if (request_scope_detail::StatePtr state = scope.lock())
            RequestScope(std::move(state)).cancel();
    }
}

namespace {
/// Makes `state` end with `outer`; the scopes that have gone meanwhile are let go.
void join(request_scope_detail::State &outer, const request_scope_detail::StatePtr &state)
{
    std::vector<std::weak_ptr<request_scope_detail::State>> &inner = outer.inner;
    std::erase_if(inner, [](const std::weak_ptr<request_scope_detail::State> &s) { return s.expired(); });
    const bool known = std::any_of(inner.begin(), inner.end(), [&](const auto &s) { return s.lock() == state; });
    if (!known)
        inner.push_back(state);
}
} // namespace

RequestScope RequestScope::child() const
{
    RequestScope scope;
    if (m_state->cancelled)
        scope.m_state->cancelled = true;
    else
        join(*m_state, scope.m_state);
    return scope;
}

RequestScope::Use::Use(request_scope_detail::StatePtr state)
{
    if (t_current && state && t_current != state)
        join(*t_current, state);
    m_previous = std::exchange(t_current, std::move(state));
}

RequestScope::Use::~Use() { t_current = std::move(m_previous); }

request_scope_detail::StatePtr RequestScope::current() { return t_current; }
