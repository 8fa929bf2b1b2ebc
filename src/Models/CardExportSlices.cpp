#include "CardExportSlices.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstring>

namespace cardexport {

namespace {

#ifdef VANTREL_CARD_SLICE_BYTES
constexpr size_t kSliceBytes = VANTREL_CARD_SLICE_BYTES; // the fuzz build cuts after every card
#else
// Each thread's parsers hold a few times a slice; small slices keep what they leave in malloc's arenas small.
constexpr size_t kSliceBytes = size_t(256) << 10;
#endif

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skipBlanks(const char *p, const char *end)
{
    while (p < end && isJsonBlank(*p))
        ++p;
    return p;
}

} // namespace

std::optional<std::vector<Slice>> cut(const char *begin, const char *end)
{
    const char *p = skipBlanks(begin, end);
    if (p == end || *p != '[')
        return std::nullopt;
    p = skipBlanks(p + 1, end);
    std::vector<Slice> slices;
    if (p < end && *p == ']') {
        if (skipBlanks(p + 1, end) != end)
            return std::nullopt;
        return slices;
    }
    if (p == end || *p != '{')
        return std::nullopt;
    const char *start = p;
    size_t depth = 1; // inside the list
    bool inText = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (inText) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inText = false;
            continue;
        }
        switch (c) {
        case '"': inText = true; break;
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
            if (--depth == 0)
                p = end - 1; // the list's end: the last slice runs to the body's end
            break;
        case ',':
            if (depth == 1 && size_t(p - start) >= kSliceBytes) {
                const char *next = skipBlanks(p + 1, end);
                if (next == end || *next != '{')
                    return std::nullopt;
                slices.push_back({start, p, false});
                start = next;
                p = next - 1;
            }
            break;
        default: break;
        }
    }
    slices.push_back({start, end, true});
    return slices;
}

void discard(const char *from, const char *to)
{
#ifdef Q_OS_LINUX
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Only pages wholly inside the range: the blocks on either side may belong to someone else.
    char *begin = const_cast<char *>(from) + (page - reinterpret_cast<uintptr_t>(from) % page) % page;
    char *end = const_cast<char *>(to) - reinterpret_cast<uintptr_t>(to) % page;
    if (end > begin)
        madvise(begin, size_t(end - begin), MADV_DONTNEED);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

SliceBuffer::SliceBuffer(size_t longest) : m_room(longest + 2 + simdjson::SIMDJSON_PADDING), m_data(new char[m_room]) {}

size_t SliceBuffer::fill(const Slice &slice)
{
    const size_t bytes = size_t(slice.to - slice.from);
    m_data[0] = '[';
    std::memcpy(m_data.get() + 1, slice.from, bytes);
    size_t size = 1 + bytes;
    if (!slice.last)
        m_data[size++] = ']';
    std::memset(m_data.get() + size, 0, m_room - size);
    return size;
}

} // namespace cardexport
