#pragma once

// The card export cut into slices that are lists of their own, for its reader: each slice, copied with
// brackets around it, parses alone, and the list's cards are its slices' cards in order; and the fast pass that
// reads one slice.

#include "CardStore.h"

#include <simdjson.h>

#include <cstddef>

namespace cardexport {

/// How long a slice grows before it is cut at the next comma between cards.
extern const size_t kSliceBytes;

/// The cut of a list that arrives in pieces: follows texts and nesting over the bytes as they come, and finds the
/// commas between cards. It cannot be fooled by a valid list, and whatever it makes of an invalid one, some slice
/// fails.
class ListScanner
{
public:
    enum class Stop { None, Comma, End };
    struct Found {
        Stop stop = Stop::None;
        size_t at = 0; ///< the offset of the comma or of the list's "]" in the bytes scanned
    };

    /// Scans bytes inside the list (after its "[" and the first card's "{"), copying them to `to` as it reads
    /// them (up to the stop at least, past it up to 63 bytes; `to` has room for `n`); stops at the first comma
    /// between cards once `cutFrom` bytes are behind it (it counts the bytes it scanned since the last cut), or at
    /// the list's end. Call again with the bytes after the stop.
    Found scan(const char *p, size_t n, size_t cutFrom, char *to);
    /// Starts counting again for the next slice.
    void restart() { m_sinceCut = 0; }

private:
    bool m_inText = false;
    bool m_escaped = false; ///< the last byte was a backslash inside a text
    size_t m_depth = 2;     ///< inside the list and the first card
    size_t m_sinceCut = 0;

    Found scanBytes(const char *p, size_t n, size_t cutFrom);
};

/// Reads one slice ("[" its cards "]", with simdjson's padding after it) straight into a chunk of packed cards; false
/// when it holds anything outside the plain shape the back end writes, or is not valid: the caller decodes it the
/// general way. Reads as Card::fromJson reads each element.
bool readSlice(simdjson::ondemand::parser &parser, const char *data, size_t size, size_t room, CardStore::Chunk &out);

} // namespace cardexport
