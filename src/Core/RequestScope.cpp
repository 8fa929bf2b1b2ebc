#include "RequestScope.h"

#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <vector>

struct RequestScope::State {
    bool cancelled = false;
    std::vector<QPointer<QNetworkReply>> replies; ///< in flight under the scope
    std::vector<std::weak_ptr<State>> children;
};

RequestScope::RequestScope() : m_state(std::make_shared<State>()) {}

bool RequestScope::isCancelled() const { return m_state->cancelled; }

void RequestScope::cancel() const
{
    m_state->cancelled = true;
    // abort() resumes the waiting call at once, which removes its reply from the list: work on a copy.
    const std::vector<QPointer<QNetworkReply>> replies = std::move(m_state->replies);
    m_state->replies.clear();
    const std::vector<std::weak_ptr<State>> children = std::move(m_state->children);
    m_state->children.clear();
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply || !reply->isRunning())
            continue;
        reply->abort();
        // The failure the network thread may already have queued for the reply (all of them fail together when
        // the back end goes away) would reach it after the abort's own error, and Qt warns about a second error.
        // Its call has resumed and let go of it, so it can go now, and the queued report with it.
        delete reply.data();
    }
    for (const std::weak_ptr<State> &child : children) {
        if (std::shared_ptr<State> state = child.lock())
            RequestScope(std::move(state)).cancel();
    }
}

RequestScope RequestScope::child() const
{
    RequestScope scope;
    if (m_state->cancelled) {
        scope.m_state->cancelled = true;
        return scope;
    }
    // The children that have gone meanwhile are let go.
    std::erase_if(m_state->children, [](const std::weak_ptr<State> &s) { return s.expired(); });
    m_state->children.push_back(scope.m_state);
    return scope;
}

void RequestScope::track(QNetworkReply *reply) const { m_state->replies.emplace_back(reply); }

void RequestScope::untrack(QNetworkReply *reply) const
{
    std::erase_if(m_state->replies, [reply](const QPointer<QNetworkReply> &r) { return !r || r == reply; });
}
