#pragma once

#include "CardStore.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

/// The card export read as it arrives: feed() takes the bytes of a 2xx body as they come, cuts them into slices
/// and has the pool decode each complete slice while the rest arrives; finish() decodes the tail and gives the
/// cards, exactly as APIClient::decodeJSONArrayBody<Card> gives them for the whole body, or throws its APIError.
class CardExportReader
{
public:
    /// Runs on each chunk of cards, on the thread that decoded it, before the chunk is frozen into the store.
    using Prepare = std::function<void(CardStore::Chunk &)>;

    /// `path` is for error texts; `prepare`, if given, sees every card of a store finish() gives exactly once.
    explicit CardExportReader(QString path, Prepare prepare = {});
    ~CardExportReader();
    CardExportReader(const CardExportReader &) = delete;
    CardExportReader &operator=(const CardExportReader &) = delete;

    /// The next bytes of the body; on the main thread, returns quickly (a slice's decode runs on the pool).
    void feed(QByteArrayView bytes);
    /// After the last byte, on a worker thread: the cards, or the APIError the whole-body decode throws.
    [[nodiscard]] CardStore finish();
    /// Stops pending slice work; the reader may be destroyed after it, even while slices are on the pool.
    void cancel();

    /// A whole body at once: fed, then finished.
    [[nodiscard]] static CardStore read(const QString &path, QByteArrayView body, Prepare prepare = {});
    /// The JSON with each U+FEFF that opens a value's text written as an escape, or none where no text opens with
    /// one. Qt's parser reads a text without escapes as QString::fromUtf8 does, which drops that mark, and a card
    /// key must keep it; the JSON stays valid or invalid as it was, and member names are left as they are.
    [[nodiscard]] static std::optional<QByteArray> escapeOpeningMarks(QByteArrayView json);
    /// The slices the fast pass refused and the general decode read instead (or found the error in) so far, for
    /// the tests and the benchmarks.
    [[nodiscard]] int refusedSlices() const;

    /// The simdjson kernels the reader runs: its walk's (fixed when built) and its indexing pass's (chosen at run
    /// time), for the benchmarks.
    [[nodiscard]] static QByteArray kernels();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
