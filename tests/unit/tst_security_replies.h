#pragma once

#include "SecurityCenterViewModel.h"
#include "TlsTestServer.h"

/// Answers the security center's two reads with whatever `summary` and `page` hold when each request comes;
/// anything else is a 404. Both must outlive the server's use of them.
inline void serveSecurityReads(TlsTestServer &server, const Reply *summary, const Reply *page)
{
    server.setHandler([summary, page](const RecordedRequest &r) {
        if (r.path() == SecurityCenterViewModel::SummaryPath)
            return *summary;
        if (r.path() == SecurityCenterViewModel::IncidentsPath)
            return *page;
        return Reply::empty(404);
    });
}
