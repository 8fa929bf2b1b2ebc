#pragma once
// What the card galleries need without a back end: cards published into a screen model, and a back end
// that never answers (the loading state) or refuses at once (the error state).

#include "APIClient.h"
#include "CardsViewModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

class ScreenFixtures : public QObject
{
    Q_OBJECT
public:
    ScreenFixtures()
    {
        m_silent.listen(QHostAddress::LocalHost);
        QObject::connect(&m_silent, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_silent.nextPendingConnection())
                s->setParent(this); // accepted, never answered
        });
    }

    ~ScreenFixtures() override
    {
        if (m_client && APIClient::shared() == m_client.get())
            APIClient::setShared(nullptr);
    }

    /// "silent" (requests hang) or "refusing" (requests fail at once).
    Q_INVOKABLE void useBackEnd(const QString &kind)
    {
        Settings s;
        s.baseUrl = kind == QLatin1String("silent")
                        ? QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_silent.serverPort()))
                        : QUrl(QStringLiteral("https://127.0.0.1:1"));
        s.uaProduct = QStringLiteral("VantrelAdmin/1.0");
        s.appVersion = QStringLiteral("1.8.1");
        auto client = std::make_unique<APIClient>(s);
        APIClient::setShared(client.get());
        m_client = std::move(client);
    }

    /// Publishes cards given as a JSON array of back-end records, with the counts as a JSON object.
    Q_INVOKABLE void publishCards(QObject *model, const QString &cardsJson, const QString &countsJson)
    {
        auto *m = qobject_cast<CardsViewModel *>(model);
        if (!m)
            return;
        QList<Card> cards;
        for (const QJsonValue &v : QJsonDocument::fromJson(cardsJson.toUtf8()).array())
            cards.append(Card::fromJson(v));
        m->publishCards(cards, CardStatusCounts::fromJson(QJsonDocument::fromJson(countsJson.toUtf8()).object()));
    }

private:
    QTcpServer m_silent;
    std::unique_ptr<APIClient> m_client;
};
