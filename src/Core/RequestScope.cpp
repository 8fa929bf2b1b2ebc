#include "RequestScope.h"

#include <QNetworkReply>

namespace {
thread_local request_scope_detail::StatePtr t_current;
}

void RequestScope::cancel() const
{
    m_state->cancelled = true;
    // abort() resumes the waiting call at once, which removes its reply from the list: work on a copy.
    const std::vector<QPointer<QNetworkReply>> replies = std::move(m_state->replies);
    m_state->replies.clear();
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply || !reply->isRunning())
            continue;
        reply->abort();
        // The failure the network thread may already have queued for the reply (all of them fail together when
        // the back end goes away) would reach it after the abort's own error, and Qt warns about a second error.
        // Its call has resumed and let go of it, so it can go now, and the queued report with it.
        delete reply.data();
    }
}

RequestScope::Use::Use(request_scope_detail::StatePtr state) : m_previous(std::exchange(t_current, std::move(state))) {}

RequestScope::Use::~Use() { t_current = std::move(m_previous); }

request_scope_detail::StatePtr RequestScope::current() { return t_current; }
