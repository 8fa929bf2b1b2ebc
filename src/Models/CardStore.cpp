/*
 * Packs a list of cards into chunks and reads them back through a table of rows. Adding a card
 * writes its texts to the chunk's byte buffer and leaves a fixed-size record of offsets and
 * numbers; a row then names a chunk and a record inside it. Readers go from row to record to
 * bytes, so sorting moves rows and leaves the chunks alone. Copies of a store share one data
 * block, which sorting replaces instead of modifying. The accessors do no bounds check, so an
 * index must lie in 0 to size() - 1.
 */
#include "CardStore.h"

#include "Utf8.h"

#include <algorithm>
#include <cstring>

namespace {

/// Whether UTF-8 cannot carry the text exactly: it holds a surrogate that is not half of a pair.
bool hasLoneSurrogate(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
        // The low half is stepped over with its partner; otherwise the next round would take it
        // for a lone one. D83D DE00 passes, DE00 D83D does not.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

constexpr size_t kCardsPerChunk = 65536;

} // namespace

CardStore::TextRef CardStore::Chunk::add(const char *utf8, size_t length)
{
    // The offset has to be taken before the insert, while the buffer's size is still where the new
    // text will start.
    const TextRef ref{quint32(bytes.size()), quint32(length)};
    bytes.insert(bytes.end(), utf8, utf8 + length);
    return ref;
}

CardStore::TextRef CardStore::Chunk::add(const QString &text)
{
    // An empty text takes no bytes: its reference stays {0, 0}, which text() turns back into an
    // empty QString.
    if (text.isEmpty())
        return {};
    if (hasLoneSurrogate(text)) {
        odd.push_back(text);
        // With the flag set, the offset counts entries of odd, not bytes: the third such text gets
        // offset 2.
        return {quint32(odd.size() - 1), kOdd};
    }
    const QByteArray utf8 = text.toUtf8();
    return add(utf8.constData(), size_t(utf8.size()));
}

void CardStore::Chunk::append(const Card &card)
{
    Record r;
    // Walking the field table keeps this in step with card(), which walks the same table the other
    // way.
    for (const Field &f : kFields) {
        if (f.kind == Field::Number)
            r.*f.number = card.*f.cardNumber;
        else
            r.texts[f.text] = add(card.*f.cardText);
    }
    records.push_back(r);
}

CardStore::CardStore() : m_data(std::make_shared<Data>()) {}

qsizetype CardStore::size() const { return qsizetype(m_data->rows.size()); }

QByteArrayView CardStore::utf8(qsizetype i, Text field) const
{
    const Row &row = m_data->rows[size_t(i)];
    const Chunk &chunk = *m_data->chunks[row.chunk];
    const TextRef ref = chunk.records[row.index].texts[field];
    if (ref.length & kOdd) {
        // Not expected from the reader; kept exact in text(), approximated here.
        thread_local QByteArray lossy;
        // The returned view points into this per-thread buffer, so it lasts only until the next
        // such text is read on the same thread. Views of ordinary texts point into the chunk and
        // live as long as it does.
        lossy = chunk.odd[ref.offset].toUtf8();
        return lossy;
    }
    return QByteArrayView(chunk.bytes.data() + ref.offset, qsizetype(ref.length));
}

QString CardStore::text(qsizetype i, Text field) const
{
    const Row &row = m_data->rows[size_t(i)];
    const Chunk &chunk = *m_data->chunks[row.chunk];
    const TextRef ref = chunk.records[row.index].texts[field];
    if (ref.length & kOdd)
        return chunk.odd[ref.offset];
    if (ref.length == 0)
        return {};
    return utf8AsSent(QByteArrayView(chunk.bytes.data() + ref.offset, qsizetype(ref.length)));
}

Card CardStore::card(qsizetype i) const
{
    const Record &r = record(i);
    Card c;
    for (const Field &f : kFields) {
        if (f.kind == Field::Number)
            c.*f.cardNumber = r.*f.number;
        else
            c.*f.cardText = text(i, f.text);
    }
    return c;
}

bool CardStore::sameCard(qsizetype i, const CardStore &other, qsizetype j) const
{
    // The numbers are compared first, since they need no access to the text buffers.
    const Record &a = record(i);
    const Record &b = other.record(j);
    if (a.id != b.id || a.durationValue != b.durationValue || a.unbindCount != b.unbindCount)
        return false;
    const Chunk &ca = chunkOf(i);
    const Chunk &cb = other.chunkOf(j);
    for (int f = 0; f < TextCount; ++f) {
        const TextRef ra = a.texts[f];
        const TextRef rb = b.texts[f];
        // A text flagged on either side cannot be compared by bytes, so both are built as
        // QStrings.
        if ((ra.length | rb.length) & kOdd) {
            if (text(i, Text(f)) != other.text(j, Text(f)))
                return false;
            continue;
        }
        // UTF-8 carries every other text exactly, so equal bytes are equal texts.
        if (ra.length != rb.length
            || std::memcmp(ca.bytes.data() + ra.offset, cb.bytes.data() + rb.offset, ra.length) != 0)
            return false;
    }
    return true;
}

void CardStore::sortNewestFirst()
{
    // Copies the rows and the chunk pointers, not the cards, so other stores sharing the old data
    // keep their order.
    auto data = std::make_shared<Data>(*m_data);
    std::vector<Row> &rows = data->rows;
    const auto idOf = [&](const Row &row) { return data->chunks[row.chunk]->records[row.index].id; };
    bool ascending = true;
    // An equal pair ends the ascending run, because reversing would swap cards of one id. Ids 1,
    // 2, 3 are reversed to 3, 2, 1; ids 1, 2, 2 go to the stable sort.
    for (size_t k = 1; k < rows.size() && ascending; ++k)
        ascending = idOf(rows[k - 1]) < idOf(rows[k]);
    if (ascending)
        std::reverse(rows.begin(), rows.end());
    else
        std::stable_sort(rows.begin(), rows.end(), [&](const Row &x, const Row &y) { return idOf(x) > idOf(y); });
    m_data = std::move(data);
}

CardStore CardStore::fromCards(const QList<Card> &cards, const std::function<void(Chunk &)> &prepare)
{
    std::vector<std::shared_ptr<const Chunk>> chunks;
    for (qsizetype from = 0; from < cards.size(); from += qsizetype(kCardsPerChunk)) {
        // The last chunk takes the remainder: 100000 cards make chunks of 65536 and 34464.
        const qsizetype to = std::min(cards.size(), from + qsizetype(kCardsPerChunk));
        auto chunk = std::make_shared<Chunk>();
        chunk->records.reserve(size_t(to - from));
        for (qsizetype k = from; k < to; ++k)
            chunk->append(cards[k]);
        // The last moment the chunk can be changed freely: from the push below it is held as
        // const.
        if (prepare)
            prepare(*chunk);
        chunks.push_back(std::move(chunk));
    }
    return fromChunks(std::move(chunks));
}

CardStore CardStore::fromChunks(std::vector<std::shared_ptr<const Chunk>> chunks)
{
    auto data = std::make_shared<Data>();
    size_t total = 0;
    for (const auto &chunk : chunks)
        total += chunk->records.size();
    data->rows.reserve(total);
    for (size_t c = 0; c < chunks.size(); ++c) {
        const size_t n = chunks[c]->records.size();
        // Rows follow chunk order, then record order, and must be filled before the chunks are
        // moved away below.
        for (size_t k = 0; k < n; ++k)
            data->rows.push_back({quint32(c), quint32(k)});
    }
    data->chunks = std::move(chunks);
    CardStore store;
    store.m_data = std::move(data);
    return store;
}

qsizetype CardStore::heldBytes() const
{
    // Capacities are counted, not sizes, so reserved but unused room is included. A chunk shared
    // by two stores counts in full in both.
    size_t bytes = sizeof(Data) + m_data->rows.capacity() * sizeof(Row);
    for (const auto &chunk : m_data->chunks) {
        bytes += sizeof(Chunk) + chunk->bytes.capacity() + chunk->records.capacity() * sizeof(Record);
        for (const QString &s : chunk->odd)
            bytes += sizeof(QString) + size_t(s.capacity()) * sizeof(QChar);
    }
    return qsizetype(bytes);
}
