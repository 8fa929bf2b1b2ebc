// The card export read as it arrives. The body is cut, as its bytes come, into slices at commas between cards
// (CardExportSlices.h): each slice, with brackets around it, is a list of its own, the list is valid exactly when
// every slice is one with at least one card, and its cards are the slices' cards in order. A complete slice goes to
// the pool at once, where one pass reads it into a chunk of packed cards; the rest keeps arriving meanwhile. A slice
// outside the plain shape is decoded the general way ("[" slice "]" through QJsonDocument and Card::fromJson),
// which for its cards gives what the whole body's decode gives, and finds its error if it has one; the error of the
// body is then the one the whole body's decode meets first: bad UTF-8 anywhere, else the first slice that does not
// parse, else the first card that does not decode. A body that does not open as a list of objects is kept whole and
// decoded as the client decodes it.
#include "CardExportReader.h"

#include "APIClient.h"
#include "APIError.h"
#include "CardExportSlices.h"
#include "ThreadTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

#include <simdjson.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

namespace od = simdjson::ondemand;

/// The most bytes a feed scans and copies in one step.
constexpr size_t kStep = size_t(64) << 10;

/// One slice's bytes: "[", the slice, "]" unless it is the last, and simdjson's padding.
class Buffer
{
public:
    [[nodiscard]] const char *data() const { return m_data.get(); }
    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] size_t room() const { return m_capacity; }

    void clear() { m_size = 0; }
    void append(const char *p, size_t n)
    {
        std::memcpy(room(n), p, n);
        commit(n);
    }
    /// Room for `n` bytes more (and the padding) at the end; commit() keeps what was written there.
    char *room(size_t n)
    {
        if (m_size + n + simdjson::SIMDJSON_PADDING > m_capacity)
            grow(m_size + n);
        return m_data.get() + m_size;
    }
    void commit(size_t n) { m_size += n; }
    /// Zeros the padding, which simdjson may read.
    void pad() { std::memset(m_data.get() + m_size, 0, simdjson::SIMDJSON_PADDING); }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;

    void grow(size_t needed)
    {
        const size_t capacity = std::max(
            needed + simdjson::SIMDJSON_PADDING,
            std::max(m_capacity * 2, cardexport::kSliceBytes + 2 * kStep + (size_t(4) << 10)));
        std::unique_ptr<char[]> data(new char[capacity]);
        if (m_size)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }
};

/// Parsers and slice buffers kept between loads: their pages are written once, not at every load.
class Spares
{
public:
    static Spares &instance()
    {
        static Spares *spares = new Spares; // never destroyed: pool threads may still give back at exit
        return *spares;
    }

    std::unique_ptr<Buffer> buffer()
    {
        const std::lock_guard lock(m_mutex);
        if (m_buffers.empty())
            return std::make_unique<Buffer>();
        std::unique_ptr<Buffer> b = std::move(m_buffers.back());
        m_buffers.pop_back();
        b->clear();
        return b;
    }
    void giveBack(std::unique_ptr<Buffer> b)
    {
        if (!b)
            return;
        const std::lock_guard lock(m_mutex);
        if (m_buffers.size() < kKept && b->room() <= kKeptRoom)
            m_buffers.push_back(std::move(b));
    }
    std::unique_ptr<od::parser> parser()
    {
        const std::lock_guard lock(m_mutex);
        if (m_parsers.empty())
            return std::make_unique<od::parser>();
        std::unique_ptr<od::parser> p = std::move(m_parsers.back());
        m_parsers.pop_back();
        return p;
    }
    void giveBack(std::unique_ptr<od::parser> p)
    {
        const std::lock_guard lock(m_mutex);
        // A parser grown for an outsized slice is not kept.
        if (m_parsers.size() < kKept && p->capacity() <= kKeptRoom)
            m_parsers.push_back(std::move(p));
    }

private:
    static constexpr size_t kKept = 8; // one per thread of a phone's pool
    static constexpr size_t kKeptRoom = size_t(1) << 20;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    std::vector<std::unique_ptr<od::parser>> m_parsers;
};

/// What became of one slice.
struct Outcome {
    enum Kind { Pending, Cards, BadUtf8, BadJson, BadCard } kind = Pending;
    std::shared_ptr<CardStore::Chunk> chunk;
    QJsonParseError parseError{};
    QString cardError;
};

struct Job {
    size_t index;
    std::unique_ptr<Buffer> buffer;
    qint64 offset; ///< where the slice starts in the body
};

/// The cards of "[" slice "]" through Qt's parser and Card::fromJson, or what fails there.
Outcome decodeWithQt(const QByteArray &bytes, qint64 offset)
{
    Outcome o;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty()) {
        if (error.error == QJsonParseError::NoError) {
            // "[]" from an empty slice: the body has a comma with no card after it.
            error.error = QJsonParseError::IllegalValue;
            error.offset = 1;
        }
        o.kind = Outcome::BadJson;
        o.parseError = error;
        o.parseError.offset = int(qMin<qint64>(offset + error.offset - 1, std::numeric_limits<int>::max()));
        return o;
    }
    auto chunk = std::make_shared<CardStore::Chunk>();
    try {
        for (const QJsonValue &element : doc.array())
            chunk->append(Card::fromJson(element));
    } catch (const DecodingError &e) {
        o.kind = Outcome::BadCard;
        o.cardError = e.description();
        return o;
    }
    o.kind = Outcome::Cards;
    o.chunk = std::move(chunk);
    return o;
}

/// The general way, for a slice the fast pass refused. Texts keep a mark that opens them; a slice that does not
/// parse is parsed as it stands, for the error's place in the body.
Outcome decodeGenerally(const Buffer &buffer, qint64 offset)
{
    if (!QByteArrayView(buffer.data() + 1, qsizetype(buffer.size()) - 1).isValidUtf8()) {
        Outcome o;
        o.kind = Outcome::BadUtf8;
        return o;
    }
    const QByteArray bytes = QByteArray::fromRawData(buffer.data(), qsizetype(buffer.size()));
    if (const std::optional<QByteArray> marked = CardExportReader::escapeOpeningMarks(bytes)) {
        if (Outcome o = decodeWithQt(*marked, offset); o.kind != Outcome::BadJson)
            return o;
    }
    return decodeWithQt(bytes, offset);
}

Outcome decode(od::parser &parser, const Buffer &buffer, qint64 offset, bool &refused)
{
    auto chunk = std::make_shared<CardStore::Chunk>();
    refused = false;
    if (cardexport::readSlice(parser, buffer.data(), buffer.size(), buffer.room(), *chunk)) {
        Outcome o;
        o.kind = Outcome::Cards;
        o.chunk = std::move(chunk);
        return o;
    }
    refused = true;
    return decodeGenerally(buffer, offset);
}

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

struct CardExportReader::State {
    QString path;
    Prepare prepare;

    // The feeding thread's own.
    enum class Mode { Opening, First, Slices, Tail, Whole } mode = Mode::Opening;
    QByteArray whole; ///< the body so far, while it is not known to be a list of objects, or all of it when not
    qint64 seen = 0;  ///< bytes fed
    cardexport::ListScanner scanner;
    std::unique_ptr<Buffer> current;
    qint64 currentOffset = 0;
    size_t slices = 0;

    // Shared with the pool's threads.
    std::mutex mutex;
    std::condition_variable settled;
    std::deque<Job> queue;
    std::deque<Outcome> outcomes;
    int running = 0; ///< slices being decoded
    int refused = 0; ///< slices the fast pass left to the general decode
    int helpers = 0; ///< pool threads taking slices
    bool cancelled = false;

    /// Takes slices until none is left, or `most` of them.
    static void work(const std::shared_ptr<State> &state, bool helper, size_t most = SIZE_MAX)
    {
        std::unique_ptr<od::parser> parser;
        std::unique_lock lock(state->mutex);
        for (size_t taken = 0; taken < most && !state->cancelled && !state->queue.empty(); ++taken) {
            Job job = std::move(state->queue.front());
            state->queue.pop_front();
            ++state->running;
            lock.unlock();
            if (!parser)
                parser = Spares::instance().parser();
            bool refused = false;
            Outcome o = decode(*parser, *job.buffer, job.offset, refused);
            Spares::instance().giveBack(std::move(job.buffer));
            if (o.chunk && state->prepare)
                state->prepare(*o.chunk);
            lock.lock();
            state->outcomes[job.index] = std::move(o);
            state->refused += int(refused);
            --state->running;
        }
        if (helper)
            --state->helpers;
        lock.unlock();
        state->settled.notify_all();
        if (parser)
            Spares::instance().giveBack(std::move(parser));
    }

    void submit(const std::shared_ptr<State> &self, bool last)
    {
        if (!last)
            current->append("]", 1);
        current->pad();
        bool startHelper = false;
        bool behind = false;
        {
            const std::lock_guard lock(mutex);
            outcomes.emplace_back();
            queue.push_back({slices++, std::move(current), currentOffset});
            // As few helpers as keep up with the bytes: another starts only when the slices waiting outnumber the
            // helpers taking them, and when all of them are behind, the feeding thread takes a slice too.
            if (!last && helpers < maxHelpers() && queue.size() > size_t(helpers)) {
                ++helpers;
                startHelper = true;
            }
            behind = !last && queue.size() > 2 * size_t(maxHelpers()) + 2;
        }
        if (startHelper && !QThreadPool::globalInstance()->tryStart([self] { work(self, true); })) {
            // No idle thread: the slice waits for a helper that is running, or for finish().
            const std::lock_guard lock(mutex);
            --helpers;
        }
        if (behind)
            work(self, false, 1);
    }

    /// A few: each slice is read at several times the speed the network brings it, and every thread more adds its
    /// own cold caches and parser to the work.
    static int maxHelpers() { return std::max(1, memoryBoundHelpers()); }

    void startSlice(qint64 offset)
    {
        current = Spares::instance().buffer();
        current->append("[", 1);
        currentOffset = offset;
        scanner.restart();
    }

    void feed(const std::shared_ptr<State> &self, const char *p, size_t n)
    {
        while (n > 0) {
            switch (mode) {
            case Mode::Whole: whole.append(p, qsizetype(n)); return;
            case Mode::Tail:
                current->append(p, n);
                seen += qint64(n);
                return;
            case Mode::Opening:
            case Mode::First: {
                // Blanks, "[", blanks, "{": anything else is not the list of objects that can be cut.
                while (n > 0 && isJsonBlank(*p)) {
                    whole.append(*p);
                    ++p, --n, ++seen;
                }
                if (n == 0)
                    return;
                if (mode == Mode::Opening && *p == '[') {
                    whole.append(*p);
                    ++p, --n, ++seen;
                    mode = Mode::First;
                    continue;
                }
                if (mode == Mode::First && *p == '{') {
                    whole.clear();
                    startSlice(seen);
                    current->append(p, 1);
                    ++p, --n, ++seen;
                    mode = Mode::Slices;
                    continue;
                }
                mode = Mode::Whole;
                continue;
            }
            case Mode::Slices: {
                // Scanned and copied in one pass, a bounded step at a time, so a slice's buffer never grows past a
                // step more than the slice.
                const size_t step = std::min(n, kStep);
                const cardexport::ListScanner::Found found = scanner.scan(p, step, cardexport::kSliceBytes,
                                                                          current->room(step));
                if (found.stop == cardexport::ListScanner::Stop::None) {
                    current->commit(step);
                    seen += qint64(step);
                    p += step;
                    n -= step;
                    continue;
                }
                if (found.stop == cardexport::ListScanner::Stop::End) {
                    mode = Mode::Tail; // the rest belongs to the last slice, which checks it
                    continue;
                }
                current->commit(found.at);
                submit(self, false);
                seen += qint64(found.at) + 1;
                p += found.at + 1;
                n -= found.at + 1;
                startSlice(seen);
                continue;
            }
            }
        }
    }
};

CardExportReader::CardExportReader(QString path, Prepare prepare) : m_state(std::make_shared<State>())
{
    m_state->path = std::move(path);
    m_state->prepare = std::move(prepare);
}

CardExportReader::~CardExportReader() { cancel(); }

void CardExportReader::feed(QByteArrayView bytes)
{
    if (m_state->cancelled || bytes.isEmpty())
        return;
    m_state->feed(m_state, bytes.data(), size_t(bytes.size()));
}

CardStore CardExportReader::finish()
{
    State &s = *m_state;
    if (s.cancelled)
        throw APIError::cancelled();
    if (s.mode != State::Mode::Slices && s.mode != State::Mode::Tail) {
        // Not a list of objects (or not yet one when the body ended): the client's decode, as it stands.
        if (std::optional<QByteArray> marked = escapeOpeningMarks(s.whole)) {
            try {
                return CardStore::fromCards(APIClient::decodeJSONArrayBody<Card>(s.path, std::move(*marked)),
                                            s.prepare);
            } catch (const APIError &) {
                // A body that does not parse fails as it stands (the marks move the error's place); one whose
                // mark fails a card, as the slices do.
                QJsonParseError error{};
                (void)QJsonDocument::fromJson(s.whole, &error);
                if (error.error != QJsonParseError::NoError)
                    (void)APIClient::decodeJSONArrayBody<Card>(s.path, std::move(s.whole));
                throw;
            }
        }
        return CardStore::fromCards(APIClient::decodeJSONArrayBody<Card>(s.path, std::move(s.whole)), s.prepare);
    }
    s.submit(m_state, true);
    State::work(m_state, false);
    std::unique_lock lock(s.mutex);
    s.settled.wait(lock, [&] { return s.running == 0 && (s.queue.empty() || s.cancelled); });
    if (s.cancelled)
        throw APIError::cancelled();
    const Outcome *firstBadJson = nullptr;
    const Outcome *firstBadCard = nullptr;
    for (const Outcome &o : s.outcomes) {
        switch (o.kind) {
        case Outcome::BadUtf8:
            // The client's own error for a body that is not JSON.
            lock.unlock();
            (void)APIClient::decodeJSONArrayBody<Card>(s.path, QByteArray("\xff"));
            throw APIError::server(s.path);
        case Outcome::BadJson:
            if (!firstBadJson)
                firstBadJson = &o;
            break;
        case Outcome::BadCard:
            if (!firstBadCard)
                firstBadCard = &o;
            break;
        case Outcome::Pending:
        case Outcome::Cards: break;
        }
    }
    if (firstBadJson)
        throw APIError::decoding(DecodingError::parseFailure(s.path, firstBadJson->parseError).description());
    if (firstBadCard)
        throw APIError::decoding(firstBadCard->cardError);
    std::vector<std::shared_ptr<const CardStore::Chunk>> chunks;
    chunks.reserve(s.outcomes.size());
    for (Outcome &o : s.outcomes)
        chunks.push_back(std::move(o.chunk));
    s.outcomes.clear();
    return CardStore::fromChunks(std::move(chunks));
}

void CardExportReader::cancel()
{
    std::deque<Job> dropped;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->cancelled = true;
        dropped.swap(m_state->queue);
    }
    m_state->settled.notify_all();
    for (Job &job : dropped)
        Spares::instance().giveBack(std::move(job.buffer));
    Spares::instance().giveBack(std::move(m_state->current));
}

std::optional<QByteArray> CardExportReader::escapeOpeningMarks(QByteArrayView json)
{
    std::optional<QByteArray> out;
    qsizetype copied = 0;
    // Whether each open container is an object, and the last byte outside a text that is not blank: a text
    // right after "{" or "," in an object is a member name.
    std::vector<bool> inObject;
    char last = 0;
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = json[i];
        switch (c) {
        case '{':
        case '[': inObject.push_back(c == '{'); break;
        case '}':
        case ']':
            if (!inObject.empty())
                inObject.pop_back();
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r': continue;
        case '"': {
            const bool name = !inObject.empty() && inObject.back() && (last == '{' || last == ',');
            if (!name && n - i > 3 && json[i + 1] == '\xef' && json[i + 2] == '\xbb' && json[i + 3] == '\xbf') {
                if (!out)
                    out.emplace().reserve(n + 32);
                out->append(json.sliced(copied, i + 1 - copied));
                out->append("\\ufeff");
                copied = i + 4;
                i += 3;
            }
            // To the text's closing quote; an escape takes the byte after it.
            for (++i; i < n && json[i] != '"'; ++i) {
                if (json[i] == '\\')
                    ++i;
            }
            break;
        }
        default: break;
        }
        last = c;
    }
    if (out)
        out->append(json.sliced(copied));
    return out;
}

CardStore CardExportReader::read(const QString &path, QByteArrayView body, Prepare prepare)
{
    CardExportReader reader(path, std::move(prepare));
    reader.feed(body);
    return reader.finish();
}

int CardExportReader::refusedSlices() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->refused;
}

#define CARD_READER_KERNEL(kernel) CARD_READER_KERNEL2(kernel)
#define CARD_READER_KERNEL2(kernel) #kernel

QByteArray CardExportReader::kernels()
{
    // builtin_implementation() names the library's own build; the walk is the one compiled here.
    return QByteArray("walk ") + CARD_READER_KERNEL(SIMDJSON_BUILTIN_IMPLEMENTATION) + ", indexing "
           + simdjson::get_active_implementation()->name().data();
}
