#pragma once

// The card export cut into slices that are lists of their own, for its reader: each slice, copied with
// brackets around it, parses alone, and the list's cards are its slices' cards in order.

#include "CardStore.h"

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace cardexport {

/// How long a slice grows before it is cut at the next comma between cards.
extern const size_t kSliceBytes;

/// One slice of the list: its cards' bytes from the first card's "{" to the comma after its last card, or, for
/// the last slice, to the end of the body (the list's own "]" and what follows it).
struct Slice {
    const char *from;
    const char *to;
    bool last;
};

/// Cuts the list into slices at commas between cards, about 256 KiB apart. The scan follows only texts and
/// nesting, which a valid list cannot fool; whatever it makes of an invalid one, some slice fails its check.
/// None for what is not a list of objects; an empty list ("[]" and blanks) gives no slice.
std::optional<std::vector<Slice>> cut(const char *begin, const char *end);

/// Hands the whole pages of [from, to) back to the system; they read as zeros from then on.
void discard(const char *from, const char *to);

/// One thread's room for a slice: "[", its bytes, "]" (the last slice brings its own), and simdjson's padding.
class SliceBuffer
{
public:
    explicit SliceBuffer(size_t longest);

    /// Copies the slice in; gives its size.
    size_t fill(const Slice &slice);

    [[nodiscard]] const char *data() const { return m_data.get(); }
    [[nodiscard]] size_t room() const { return m_room; }

private:
    size_t m_room;
    std::unique_ptr<char[]> m_data;
};

/// The cut of a list that arrives in pieces: follows texts and nesting over the bytes as they come, and finds the
/// commas between cards. Like cut(), it cannot be fooled by a valid list, and whatever it makes of an invalid one,
/// some slice fails.
class ListScanner
{
public:
    enum class Stop { None, Comma, End };
    struct Found {
        Stop stop = Stop::None;
        size_t at = 0; ///< the offset of the comma or of the list's "]" in the bytes scanned
    };

    /// Scans bytes inside the list (after its "[" and the first card's "{"); stops at the first comma between
    /// cards once `cutFrom` bytes are behind it (it counts the bytes it scanned since the last cut), or at the list's
    /// end. Call again with the bytes after the stop.
    Found scan(const char *p, size_t n, size_t cutFrom);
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
