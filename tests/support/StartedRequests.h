#pragma once

#include "APIClient.h"

#include <QChildEvent>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTest>

/// Counts the requests a client starts, at the moment it starts them: each is a reply made as a child of the
/// client's network manager. A call that must send nothing is seen to send nothing at once, without waiting
/// for what the server might still receive.
///
/// It also counts the replies the client is done with. The client lets a reply go (deleteLater, or at once
/// when it is cancelled) in the step that hands its outcome on, and the deletion runs only once the event
/// loop is back: by then whatever the outcome set off has run, up to the next request it waits for. So
/// "every request started has ended" is the moment a test can check that a late reply changed nothing.
class StartedRequests : public QObject
{
public:
    explicit StartedRequests(APIClient *client) { client->network()->installEventFilter(this); }

    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] int ended() const { return m_ended; }

    /// Waits (running the event loop) until at least `count` of the requests started since have ended.
    [[nodiscard]] bool waitEnded(int count, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([this, count] { return m_ended >= count; }, timeoutMs);
    }
    /// Waits until every request started since has ended, those its outcomes start included.
    [[nodiscard]] bool waitAllEnded(int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([this] { return m_ended >= m_count; }, timeoutMs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++m_count;
        else if (event->type() == QEvent::ChildRemoved)
            ++m_ended;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
    int m_ended = 0;
};
