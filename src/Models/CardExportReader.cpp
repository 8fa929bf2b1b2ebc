#include "CardExportReader.h"

#include "APIClient.h"

struct CardExportReader::State {
    QString path;
    QByteArray body;
};

CardExportReader::CardExportReader(QString path) : m_state(std::make_shared<State>())
{
    m_state->path = std::move(path);
}

CardExportReader::~CardExportReader() = default;

void CardExportReader::feed(QByteArrayView bytes) { m_state->body.append(bytes.data(), bytes.size()); }

CardStore CardExportReader::finish()
{
    return CardStore::fromCards(APIClient::decodeJSONArrayBody<Card>(m_state->path, std::move(m_state->body)));
}

void CardExportReader::cancel() { m_state->body = QByteArray(); }
