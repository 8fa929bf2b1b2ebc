// The card tab's parts that only a list of a million cards needs: the export read as it arrives into a packed
// store (CardStore, CardExportReader), each slice's statuses and packed search text derived on the pool as it
// arrives (derive), the sort and the join of those texts (prepare), the status filter and the search run over those
// packed arrays, and the rows replaced by id in one walk. What any list with row actions has (selection, commands,
// the sheets' requests) is in CardsViewModel.cpp, as in the instances tab.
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
#include <atomic>
#include <bit>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QString kExportPath = QStringLiteral("/admin/card/export/json");
const QString kCountsPath = QStringLiteral("/admin/card/status_counts");

// Ends each field of a card's search text; trimming the query never leaves one in it by accident, and a query
// that holds one is tested field by field.
constexpr char kFieldSeparator = '\x01';

/// The lowered UTF-8 of the few texts beyond plain ASCII met last, a field's own: instance names and remarks
/// come as a few shared texts, which change from card to card, so each is lowered once.
class LoweredTexts
{
public:
    const QByteArray &of(QByteArrayView text)
    {
        for (const Entry &e : m_seen) {
            if (QByteArrayView(e.text) == text)
                return e.lowered;
        }
        Entry e{text.toByteArray(), QString::fromUtf8(text).toLower().toUtf8()};
        if (m_seen.size() < kKept) {
            m_seen.push_back(std::move(e));
            return m_seen.back().lowered;
        }
        Entry &slot = m_seen[m_next];
        m_next = (m_next + 1) % kKept;
        slot = std::move(e);
        return slot.lowered;
    }

private:
    struct Entry {
        QByteArray text;
        QByteArray lowered;
    };
    static constexpr size_t kKept = 16;
    std::vector<Entry> m_seen;
    size_t m_next = 0;
};

/// The status of each distinct status text met so far: a status is read once per text, not once per card.
class StatusTexts
{
public:
    CardStatus::Value of(QByteArrayView text)
    {
        for (const auto &[bytes, value] : m_seen) {
            if (QByteArrayView(bytes) == text)
                return value;
        }
        const CardStatus::Value value = CardText::statusOf(QString::fromUtf8(text));
        if (m_seen.size() < kKept)
            m_seen.emplace_back(text.toByteArray(), value);
        return value;
    }

private:
    static constexpr size_t kKept = 16;
    std::vector<std::pair<QByteArray, CardStatus::Value>> m_seen;
};

/// A card's search text as it is written: the lowered fields, each followed by the separator.
class SearchTextWriter
{
public:
    explicit SearchTextWriter(std::vector<char> &out) : m_out(out) {}

    /// The text lower-cased (as QString::toLower does) in UTF-8, then the separator. Plain ASCII, which keys and
    /// addresses are, is lowered byte by byte.
    void add(QByteArrayView text, LoweredTexts &lowered)
    {
        char *to = room(size_t(text.size()) + 1);
        const char *from = text.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = from[i];
            if (static_cast<unsigned char>(c) >= 0x80) {
                const QByteArray &bytes = lowered.of(text);
                to = room(size_t(bytes.size()) + 1);
                std::memcpy(to, bytes.constData(), size_t(bytes.size()));
                to[bytes.size()] = kFieldSeparator;
                m_used += size_t(bytes.size()) + 1;
                return;
            }
            to[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        to[text.size()] = kFieldSeparator;
        m_used += size_t(text.size()) + 1;
    }
    [[nodiscard]] size_t size() const { return m_used; }
    void finish() { m_out.resize(m_used); }

private:
    std::vector<char> &m_out;
    size_t m_used = 0;

    char *room(size_t more)
    {
        if (m_used + more > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_used + more));
        return m_out.data() + m_used;
    }
};

/// The four searched fields of a card, in the search text's order.
constexpr CardStore::Text kSearched[] = {CardStore::Key, CardStore::Software, CardStore::FirstIP, CardStore::Remarks};

/// A text of a chunk in UTF-8, as CardStore::utf8 gives it (a text UTF-8 cannot carry exactly is approximated).
QByteArrayView utf8Of(const CardStore::Chunk &chunk, CardStore::TextRef ref, QByteArray &scratch)
{
    if (ref.length & CardStore::kOdd) {
        scratch = chunk.odd[ref.offset].toUtf8();
        return scratch;
    }
    return {chunk.bytes.data() + ref.offset, qsizetype(ref.length)};
}

/**
 * Calls hit(at) at each place where `needle` (two bytes or more, or one) begins in `text`, in one pass that
 * compares 16 places at a time by the needle's first and last bytes; hit gives where the scan goes on, past
 * `at`. A skip within the 16 places keeps the rest of their candidates.
 */
template<typename Hit> void findAll(QByteArrayView text, QByteArrayView needle, Hit hit)
{
    const size_t m = size_t(needle.size());
    const size_t n = size_t(text.size());
    if (m == 0 || m > n)
        return;
    const char *p = text.data();
    const char *q = needle.data();
    const auto rest = [&](size_t at) { return m <= 2 || std::memcmp(p + at + 1, q + 1, m - 2) == 0; };
    const size_t last = n - m; // the last place a match can begin
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(q[0]);
    const __m128i final = _mm_set1_epi8(q[m - 1]);
    while (at + 15 <= last) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at + m - 1));
        auto candidates = quint32(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        size_t next = at + 16;
        while (candidates) {
            const size_t place = at + size_t(std::countr_zero(candidates));
            if (!rest(place)) {
                candidates &= candidates - 1;
                continue;
            }
            const size_t after = hit(place);
            if (after >= at + 16) {
                next = after;
                break;
            }
            candidates &= ~((quint32(1) << (after - at)) - 1);
        }
        at = next;
    }
#endif
    // The rest (all of it without SSE2) from one first byte to the next.
    while (at <= last) {
        const void *found = std::memchr(p + at, q[0], last - at + 1);
        if (!found)
            return;
        at = size_t(static_cast<const char *>(found) - p);
        if (p[at + m - 1] == q[m - 1] && rest(at))
            at = hit(at);
        else
            ++at;
    }
}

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
    malloc_trim(0);
#endif
}

/// What a publication replaces, freed off the main thread.
struct ShownBefore {
    CardStore cards;
    CardStore base;
    std::vector<CardStatus::Value> statuses;
    QByteArray searchText;
    std::vector<qsizetype> starts;
};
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

void CardsViewModel::derive(const CardStore::Chunk &chunk)
{
    CardStore::Chunk::Derived d;
    const size_t n = chunk.records.size();
    d.statuses.resize(n);
    d.ends.resize(n);
    d.text.resize(n * 64);
    SearchTextWriter writer(d.text);
    LoweredTexts lowered[std::size(kSearched)];
    StatusTexts statuses;
    QByteArray scratch;
    for (size_t k = 0; k < n; ++k) {
        const CardStore::Record &r = chunk.records[k];
        for (size_t f = 0; f < std::size(kSearched); ++f)
            writer.add(utf8Of(chunk, r.texts[kSearched[f]], scratch), lowered[f]);
        d.ends[k] = quint32(writer.size());
        const CardStore::TextRef status = r.texts[CardStore::Status];
        d.statuses[k] = status.length & CardStore::kOdd ? CardText::statusOf(chunk.odd[status.offset])
                                                        : statuses.of(utf8Of(chunk, status, scratch));
    }
    writer.finish();
    chunk.derived = std::move(d);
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

    // What the reader did not derive as the list arrived (a list made from values) is derived here.
    const std::vector<std::shared_ptr<const CardStore::Chunk>> &chunks = cards.chunks();
    std::vector<const CardStore::Chunk *> underived;
    for (const auto &chunk : chunks) {
        if (chunk->derived.ends.size() != chunk->records.size())
            underived.push_back(chunk.get());
    }
    shareOnPool(underived.size(), helpers, [&](const auto &take) {
        while (const std::optional<size_t> k = take())
            derive(*underived[*k]);
    });

    // The chunks' statuses and search texts joined in the list's order: first each piece's size, then each piece
    // copies its cards' texts into its own part of the one buffer.
    const auto textOf = [&cards](qsizetype i) {
        const CardStore::Chunk::Derived &d = cards.chunkOf(i).derived;
        const quint32 k = cards.recordOf(i);
        const quint32 from = k ? d.ends[k - 1] : 0;
        return std::pair(d.text.data() + from, size_t(d.ends[k] - from));
    };
    out.statuses.resize(size_t(n));
    std::vector<qsizetype> offsets(pieces + 1, 0);
    shareOnPool(pieces, helpers, [&](const auto &take) {
        while (const std::optional<size_t> piece = take()) {
            const auto [from, to] = range(*piece);
            qsizetype bytes = 0;
            for (qsizetype i = from; i < to; ++i) {
                bytes += qsizetype(textOf(i).second);
                out.statuses[size_t(i)] = cards.chunkOf(i).derived.statuses[cards.recordOf(i)];
            }
            offsets[*piece + 1] = bytes;
        }
    });
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    out.searchText.resize(offsets.back());
    out.starts.resize(size_t(n) + 1);
    char *const text = out.searchText.data();
    shareOnPool(pieces, helpers, [&](const auto &take) {
        while (const std::optional<size_t> piece = take()) {
            const auto [from, to] = range(*piece);
            qsizetype at = offsets[*piece];
            for (qsizetype i = from; i < to; ++i) {
                out.starts[size_t(i)] = at;
                const auto [bytes, size] = textOf(i);
                std::memcpy(text + at, bytes, size);
                at += qsizetype(size);
            }
            Q_ASSERT(at == offsets[*piece + 1]);
        }
    });
    out.starts[size_t(n)] = offsets.back();
    // The list holds the joined copy only.
    for (const auto &chunk : chunks)
        chunk->derived = {};

    // A reload mostly brings the cards shown at their places: then each is compared with the one at its place,
    // side by side. Otherwise, as both lists run newest first, one walk pairs the cards of equal id first.
    out.unchanged.assign(size_t(n), 0);
    out.samePlaces = n == base.size();
    if (out.samePlaces) {
        std::atomic<bool> moved{false};
        shareOnPool(pieces, helpers, [&](const auto &take) {
            while (const std::optional<size_t> piece = take()) {
                const auto [from, to] = range(*piece);
                for (qsizetype i = from; i < to; ++i) {
                    if (cards.id(i) != base.id(i)) {
                        moved = true;
                        break;
                    }
                    out.unchanged[size_t(i)] = cards.sameCard(i, base, i);
                }
            }
        });
        out.samePlaces = !moved;
    }
    if (!out.samePlaces) {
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
        shareOnPool(pieces, helpers, [&](const auto &take) {
            while (const std::optional<size_t> piece = take()) {
                const auto [from, to] = range(*piece);
                for (qsizetype i = from; i < to; ++i) {
                    const qsizetype j = partner[size_t(i)];
                    out.unchanged[size_t(i)] = j >= 0 && cards.sameCard(i, base, j);
                }
            }
        });
    }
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
    // A new filter or search starts at the top.
    m_list->refilter([this] { computeFiltered(m_filtered); });
    Q_EMIT filteredChanged();
    if (allFilteredSelected() != allBefore)
        Q_EMIT selectAllStateChanged();
}

void CardsViewModel::computeFiltered(std::vector<qsizetype> &out) const
{
    const QString query = trimmedBlanks(m_searchText).toLower();
    out.clear();
    const qsizetype n = m_cards.size();
    if (m_status == CardStatus::All && query.isEmpty()) {
        out.resize(size_t(n));
        std::iota(out.begin(), out.end(), qsizetype(0));
        return;
    }
    const bool byStatus = m_status != CardStatus::All;
    if (query.isEmpty()) {
        for (qsizetype i = 0; i < n; ++i) {
            if (m_statuses[size_t(i)] == m_status)
                out.push_back(i);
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
                out.push_back(i);
        }
        return;
    }
    // One pass over all the cards' search text; after a hit the scan goes on at the next card, and the card of
    // each hit is found forward from the last one.
    const QByteArray needle = query.toUtf8();
    const std::vector<qsizetype> &starts = m_searchStarts;
    qsizetype card = 0;
    findAll(QByteArrayView(m_searchIndex), QByteArrayView(needle), [&](size_t at) {
        const auto offset = qsizetype(at);
        // Hits are mostly in the next card or close to it; a far one is looked up by halves.
        for (int k = 0; k < 8 && starts[size_t(card) + 1] <= offset; ++k)
            ++card;
        if (starts[size_t(card) + 1] <= offset)
            card = qsizetype(std::upper_bound(starts.begin() + card + 1, starts.end(), offset) - starts.begin()) - 1;
        if (!byStatus || m_statuses[size_t(card)] == m_status)
            out.push_back(card);
        ++card;
        return size_t(starts[size_t(card)]);
    });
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

    // Everything is assigned first, then the rows change (by card id, so the list keeps its place), then the
    // signals go out. Until the rows change they read the list they show (their own copy) at the places of the
    // filter as it was.
    ShownBefore before{std::move(m_cards), std::move(prepared.base), std::move(m_statuses), std::move(m_searchIndex),
                       std::move(m_searchStarts)};
    m_cards = std::move(prepared.cards);
    ++m_generation;
    m_statuses = std::move(prepared.statuses);
    m_searchIndex = std::move(prepared.searchText);
    m_searchStarts = std::move(prepared.starts);
    m_counts = counts;
    m_loadedAt = m_clock();
    pruneSelection();
    computeFiltered(m_nextFiltered);
    if (baseShown && prepared.samePlaces && m_nextFiltered == m_filtered) {
        // The same cards at the same places, filtered alike: only the rows whose card changed are signalled.
        m_list->changeRows(m_cards, prepared.unchanged);
    } else {
        m_list->holdRows();
        m_filtered.swap(m_nextFiltered);
        m_list->replaceRows(m_cards, baseShown ? &prepared.unchanged : nullptr);
    }
    prepared = {};
    // The list replaced is freed on the pool, and from a large load its memory is handed back to the system.
    QThreadPool::globalInstance()->start([before = std::move(before), trim = m_cards.size() >= kTrimFrom]() mutable {
        before = {};
        if (trim)
            giveBackFreedMemory();
    });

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
    // The export is read as it arrives, a slice at a time on the pool, and never held whole; each slice's statuses
    // and search text are derived there too, so that after the last byte they are only joined.
    QCoro::Task<CardStore> listTask = api.getStreamed(kExportPath, [] {
        return std::make_shared<CardExportReader>(kExportPath, [](CardStore::Chunk &chunk) { derive(chunk); });
    });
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
