// The card tab's parts that only a list of a million cards needs: the export read as it arrives into a packed
// store (CardStore, CardExportReader), the sort and the packed search text made on the pool (prepare), the status
// filter and the search run over those packed arrays, and the rows replaced by id in one walk. What any list with
// row actions has (selection, commands, the sheets' requests) is in CardsViewModel.cpp, as in the instances tab.
#include "CardsViewModel.h"

#include "APIClient.h"
#include "CardExportReader.h"
#include "CardPresentation.h"
#include "Lenient.h"
#include "ScopedClient.h"
#include "ThreadTask.h"

#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

const QString kExportPath = QStringLiteral("/admin/card/export/json");
const QString kCountsPath = QStringLiteral("/admin/card/status_counts");

// Ends each field of a card's search text; trimming the query never leaves one in it by accident, and a query
// that holds one is tested field by field.
constexpr char kFieldSeparator = '\x01';

/// The last text that was not plain ASCII and its lowered UTF-8: instance names and remarks come as a few
/// shared texts, so lowering each once keeps their copies out of the walk over every card.
struct LoweredText {
    QByteArray text;
    QByteArray lowered;
};

const QByteArray &lowered(QByteArrayView text, LoweredText &last)
{
    if (text != QByteArrayView(last.text)) {
        last.text = text.toByteArray();
        last.lowered = QString::fromUtf8(text).toLower().toUtf8();
    }
    return last.lowered;
}

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

/// The bytes writeLowered writes for a text.
qsizetype loweredSize(QByteArrayView text, LoweredText &last)
{
    return (isAscii(text) ? text.size() : lowered(text, last).size()) + 1;
}

/// The text lower-cased (as QString::toLower does) in UTF-8, then the field separator, written at `to`; gives
/// the end. Plain ASCII, which keys and addresses are, is lowered byte by byte.
char *writeLowered(char *to, QByteArrayView text, LoweredText &last)
{
    const char *from = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = from[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QByteArray &bytes = lowered(text, last);
            std::memcpy(to, bytes.constData(), size_t(bytes.size()));
            to[bytes.size()] = kFieldSeparator;
            return to + bytes.size() + 1;
        }
        to[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    to[text.size()] = kFieldSeparator;
    return to + text.size() + 1;
}

/// One thread's last lowered texts, a field each.
struct LoweredFields {
    LoweredText key, software, ip, remarks;
};

/// The four searched fields of a card, in the search text's order.
constexpr CardStore::Text kSearched[] = {CardStore::Key, CardStore::Software, CardStore::FirstIP, CardStore::Remarks};

// Cards in one piece of the preparation; the pieces are done side by side.
constexpr qsizetype kPieceCards = 8192;

// From this many cards a load frees enough on the pool threads to be worth handing back to the system.
constexpr qsizetype kTrimFrom = 20000;

/// A large load's slices, parsers' scratch and the list it replaced were freed on pool threads, whose heaps
/// keep such memory for themselves: without this the console would go on holding about a reply's worth of
/// free pages. Done on the pool, after the list is shown.
void giveBackFreedMemory()
{
#ifdef __GLIBC__
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}
} // namespace

bool CardsViewModel::matches(const Card &card, CardStatus::Value status, const QString &query)
{
    if (status != CardStatus::All && CardText::statusOf(card.status) != status)
        return false;
    if (query.isEmpty())
        return true;
    return card.key.toLower().contains(query) || card.softwareName.toLower().contains(query)
           || card.firstIP.toLower().contains(query) || card.remarks.toLower().contains(query);
}

CardsViewModel::Prepared CardsViewModel::prepare(CardStore cards, CardStore base)
{
    // By id, newest first; cards of one id keep the back end's order. The back end usually lists them
    // oldest first, which a reversal turns around at once.
    cards.sortNewestFirst();

    Prepared out;
    const qsizetype n = cards.size();
    const size_t pieces = size_t((n + kPieceCards - 1) / kPieceCards);
    const auto range = [n](size_t piece) {
        const qsizetype from = qsizetype(piece) * kPieceCards;
        return std::pair(from, std::min(n, from + kPieceCards));
    };
    const int helpers = memoryBoundHelpers();

    // First each piece's statuses and the size of its search text; then each piece writes its text into its own
    // part of the one buffer.
    out.statuses.resize(size_t(n));
    std::vector<qsizetype> offsets(pieces + 1, 0);
    shareOnPool(pieces, helpers, [&](const auto &take) {
        LoweredFields last;
        // Statuses come as a few shared texts: the last one's value is kept.
        QByteArray lastStatus;
        CardStatus::Value lastValue = CardText::statusOf(QString());
        while (const std::optional<size_t> piece = take()) {
            const auto [from, to] = range(*piece);
            qsizetype bytes = 0;
            for (qsizetype i = from; i < to; ++i) {
                bytes += loweredSize(cards.utf8(i, CardStore::Key), last.key);
                bytes += loweredSize(cards.utf8(i, CardStore::Software), last.software);
                bytes += loweredSize(cards.utf8(i, CardStore::FirstIP), last.ip);
                bytes += loweredSize(cards.utf8(i, CardStore::Remarks), last.remarks);
                if (const QByteArrayView status = cards.utf8(i, CardStore::Status);
                    status != QByteArrayView(lastStatus)) {
                    lastStatus = status.toByteArray();
                    lastValue = CardText::statusOf(cards.text(i, CardStore::Status));
                }
                out.statuses[size_t(i)] = lastValue;
            }
            offsets[*piece + 1] = bytes;
        }
    });
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    out.searchText.resize(offsets.back());
    out.starts.resize(size_t(n) + 1);
    char *const text = out.searchText.data();
    shareOnPool(pieces, helpers, [&](const auto &take) {
        LoweredFields last;
        while (const std::optional<size_t> piece = take()) {
            const auto [from, to] = range(*piece);
            char *at = text + offsets[*piece];
            for (qsizetype i = from; i < to; ++i) {
                out.starts[size_t(i)] = at - text;
                at = writeLowered(at, cards.utf8(i, CardStore::Key), last.key);
                at = writeLowered(at, cards.utf8(i, CardStore::Software), last.software);
                at = writeLowered(at, cards.utf8(i, CardStore::FirstIP), last.ip);
                at = writeLowered(at, cards.utf8(i, CardStore::Remarks), last.remarks);
            }
            Q_ASSERT(at == text + offsets[*piece + 1]);
        }
    });
    out.starts[size_t(n)] = offsets.back();

    // Both lists run newest first: one walk pairs the cards of equal id, and the pairs are compared side by side.
    std::vector<qsizetype> partner(size_t(n), -1);
    for (qsizetype i = 0, j = 0; i < n && j < base.size();) {
        const qint64 id = cards.id(i);
        const qint64 old = base.id(j);
        if (id == old) {
            partner[size_t(i)] = j;
            ++i;
            ++j;
        } else if (id > old) {
            ++i;
        } else {
            ++j;
        }
    }
    out.unchanged.assign(size_t(n), 0);
    shareOnPool(pieces, helpers, [&](const auto &take) {
        while (const std::optional<size_t> piece = take()) {
            const auto [from, to] = range(*piece);
            for (qsizetype i = from; i < to; ++i) {
                if (const qsizetype j = partner[size_t(i)]; j >= 0)
                    out.unchanged[size_t(i)] = cards.sameCard(i, base, j);
            }
        }
    });
    out.cards = std::move(cards);
    out.base = std::move(base);
    return out;
}

qsizetype CardsViewModel::indexBytes() const
{
    return qsizetype(m_statuses.capacity() * sizeof(CardStatus::Value) + m_searchStarts.capacity() * sizeof(qsizetype)
                     + m_filtered.capacity() * sizeof(qsizetype))
           + m_searchIndex.capacity() + m_list->heldBytes();
}

void CardsViewModel::rebuildFiltered()
{
    const bool allBefore = allFilteredSelected();
    computeFiltered();
    // A new filter or search starts at the top.
    m_list->show(m_cards, m_statuses, m_filtered, false, nullptr);
    Q_EMIT filteredChanged();
    if (allFilteredSelected() != allBefore)
        Q_EMIT selectAllStateChanged();
}

void CardsViewModel::computeFiltered()
{
    const QString query = trimmedBlanks(m_searchText).toLower();
    m_filtered.clear();
    const qsizetype n = m_cards.size();
    if (m_status == CardStatus::All && query.isEmpty()) {
        m_filtered.resize(size_t(n));
        std::iota(m_filtered.begin(), m_filtered.end(), qsizetype(0));
        return;
    }
    const bool byStatus = m_status != CardStatus::All;
    if (query.isEmpty()) {
        for (qsizetype i = 0; i < n; ++i) {
            if (m_statuses[size_t(i)] == m_status)
                m_filtered.push_back(i);
        }
        return;
    }
    if (query.contains(QChar(char16_t(kFieldSeparator))) || !query.isValidUtf16()) {
        // As matches() reads a card, from the four texts alone.
        for (qsizetype i = 0; i < n; ++i) {
            if (byStatus && m_statuses[size_t(i)] != m_status)
                continue;
            if (std::any_of(std::begin(kSearched), std::end(kSearched),
                            [&](CardStore::Text f) { return m_cards.text(i, f).toLower().contains(query); }))
                m_filtered.push_back(i);
        }
        return;
    }
    // One pass over all the cards' search text; after a hit the scan goes on at the next card, so the walk to
    // the card of each hit goes forward only.
    const QByteArray needle = query.toUtf8();
    const char *text = m_searchIndex.constData();
    const qsizetype size = m_searchIndex.size();
    const bool oneByte = needle.size() == 1;
    qsizetype at = 0;
    qsizetype card = 0;
    while (at < size) {
        const void *hit = oneByte ? std::memchr(text + at, needle[0], size_t(size - at))
                                  : memmem(text + at, size_t(size - at), needle.constData(), size_t(needle.size()));
        if (!hit)
            break;
        const qsizetype offset = static_cast<const char *>(hit) - text;
        while (m_searchStarts[size_t(card) + 1] <= offset)
            ++card;
        if (!byStatus || m_statuses[size_t(card)] == m_status)
            m_filtered.push_back(card);
        at = m_searchStarts[size_t(card) + 1];
        ++card;
    }
}

void CardsViewModel::pruneSelection()
{
    if (m_selection.isEmpty())
        return;
    // The selected keys looked up by their bytes: no text is made for the cards that are not selected.
    QHash<QByteArray, QString> wanted;
    wanted.reserve(m_selection.size());
    for (const QString &key : std::as_const(m_selection))
        wanted.insert(key.toUtf8(), key);
    QSet<QString> kept;
    for (qsizetype i = 0, n = m_cards.size(); i < n && kept.size() < wanted.size(); ++i) {
        const QByteArrayView key = m_cards.utf8(i, CardStore::Key);
        const auto found = wanted.constFind(QByteArray::fromRawData(key.data(), key.size()));
        if (found != wanted.cend() && m_cards.text(i, CardStore::Key) == *found)
            kept.insert(*found);
    }
    m_selection = std::move(kept);
}

void CardsViewModel::publishCards(QList<Card> cards, const CardStatusCounts &counts)
{
    Prepared prepared = prepare(CardStore::fromCards(cards), m_cards);
    prepared.baseGeneration = m_generation;
    publishPrepared(std::move(prepared), counts);
}

void CardsViewModel::publishPrepared(Prepared prepared, const CardStatusCounts &counts)
{
    const bool allBefore = allFilteredSelected();
    const QSet<QString> selectionBefore = m_selection;
    const bool countsChangedNow = !(counts == m_counts);
    // What the list was compared with must be what it shows now (a publication may have come in between).
    const bool baseShown = prepared.baseGeneration == m_generation;
    prepared.base = {};

    // Everything is assigned first, then the rows change (by card id, so the list keeps its place), then the
    // signals go out.
    m_cards = std::move(prepared.cards);
    ++m_generation;
    m_statuses = std::move(prepared.statuses);
    m_searchIndex = std::move(prepared.searchText);
    m_searchStarts = std::move(prepared.starts);
    m_counts = counts;
    m_loadedAt = m_clock();
    pruneSelection();
    computeFiltered();
    m_list->show(m_cards, m_statuses, m_filtered, true, baseShown ? &prepared.unchanged : nullptr);
    prepared = {};
    if (m_cards.size() >= kTrimFrom)
        giveBackFreedMemory();

    Q_EMIT cardsChanged();
    Q_EMIT filteredChanged();
    if (countsChangedNow)
        Q_EMIT countsChanged();
    if (m_selection != selectionBefore)
        Q_EMIT selectionChanged();
    if (allFilteredSelected() != allBefore)
        Q_EMIT selectAllStateChanged();
}

QCoro::Task<LoadableViewModel::Publish> CardsViewModel::fetch()
{
    const LifetimeToken current = currentLoad();
    const ScopedClient api = loadRequests();
    // The export is read as it arrives, a slice at a time on the pool, and never held whole.
    QCoro::Task<CardStore> listTask = api.getStreamed(kExportPath,
                                                      [] { return std::make_shared<CardExportReader>(kExportPath); });
    QCoro::Task<CardStatusCounts> countsTask = api.getJSON<CardStatusCounts>(kCountsPath);
    auto both = api.all(std::move(listTask), std::move(countsTask));
    std::tuple<CardStore, CardStatusCounts> result = co_await std::move(both);
    // The list shown is read below: only while the screen lives.
    if (!current)
        co_return Publish();
    // Sorting and indexing a large list would hold the main thread: it is done on a worker, on data of its own
    // (the shown list is shared read-only).
    QCoro::Task<Prepared> preparing = runOnThread(
        [cards = std::move(std::get<0>(result)), base = m_cards, generation = m_generation]() mutable {
            Prepared prepared = prepare(std::move(cards), std::move(base));
            prepared.baseGeneration = generation;
            return prepared;
        });
    auto prepared = std::make_shared<Prepared>(co_await std::move(preparing));
    if (!current)
        co_return Publish();
    co_return
        [this, prepared, counts = std::get<1>(result)]() mutable { publishPrepared(std::move(*prepared), counts); };
}
