#pragma once

#include "APIClient.h"

#include <QChildEvent>
#include <QNetworkAccessManager>
#include <QObject>

/// Counts the requests a client starts, at the moment it starts them: each is a reply made as a child of the
/// client's network manager. A call that must send nothing is seen to send nothing at once, without waiting
/// for what the server might still receive.
class StartedRequests : public QObject
{
public:
    explicit StartedRequests(APIClient *client) { client->network()->installEventFilter(this); }

    [[nodiscard]] int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};
