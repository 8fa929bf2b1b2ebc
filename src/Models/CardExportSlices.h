#pragma once

// The card export cut into slices that are lists of their own, for its reader: each slice, copied with
// brackets around it, parses alone, and the list's cards are its slices' cards in order.

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace cardexport {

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

} // namespace cardexport
