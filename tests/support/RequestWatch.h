#pragma once

#include "StartedRequests.h"
#include "TlsTestServer.h"

#include <QCoreApplication>
#include <QTest>

/// Shows that a step sent nothing more, without sleeping: made before the step, `settled()` lets what the
/// step queued run, then waits until the server has recorded every request the client started since, so the
/// server's counts read next are final.
class RequestWatch
{
public:
    RequestWatch(APIClient *client, const TlsTestServer &server)
        : m_started(client)
        , m_server(server)
        , m_recordedBefore(server.requestCount())
    {}

    [[nodiscard]] bool settled(int timeoutMs = 5000)
    {
        QCoreApplication::processEvents();
        return QTest::qWaitFor([this] { return m_server.requestCount() >= m_recordedBefore + m_started.count(); },
                               timeoutMs);
    }

private:
    StartedRequests m_started;
    const TlsTestServer &m_server;
    int m_recordedBefore;
};
