#include "CardExportSlices.h"

#include <QtGlobal>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cardexport {

#ifdef VANTREL_CARD_SLICE_BYTES
const size_t kSliceBytes = VANTREL_CARD_SLICE_BYTES; // the fuzz build cuts after every card
#else
// Each thread's parsers hold a few times a slice; small slices keep what they leave in malloc's arenas small.
const size_t kSliceBytes = size_t(256) << 10;
#endif

namespace {

/// The bits of a 64-byte block: which bytes are quotes, backslashes, openers ("{", "["), closers and commas.
struct BlockBits {
    quint64 quote, backslash, open, close, comma;
};

/// Also copies the block to `to`.
BlockBits classify(const char *p, char *to)
{
    BlockBits b{};
#if defined(__SSE2__)
    // "[" and "{" differ only in 0x20, as do "]" and "}".
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), comma = _mm_set1_epi8(',');
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'), caseBit = _mm_set1_epi8(0x20);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16 * k), v);
        const __m128i folded = _mm_or_si128(v, caseBit);
        const int shift = 16 * k;
        b.quote |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << shift;
        b.backslash |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)))) << shift;
        b.comma |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))) << shift;
        b.open |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, open)))) << shift;
        b.close |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, close)))) << shift;
    }
#else
    std::memcpy(to, p, 64);
    for (int i = 0; i < 64; ++i) {
        const quint64 bit = quint64(1) << i;
        switch (p[i]) {
        case '"': b.quote |= bit; break;
        case '\\': b.backslash |= bit; break;
        case ',': b.comma |= bit; break;
        case '{':
        case '[': b.open |= bit; break;
        case '}':
        case ']': b.close |= bit; break;
        default: break;
        }
    }
#endif
    return b;
}

/// Bit i: the quotes up to and including byte i are odd in number.
quint64 prefixXor(quint64 m)
{
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    m ^= m << 16;
    m ^= m << 32;
    return m;
}

/// Bits set; inline, as baseline x86-64 has no popcount instruction and most blocks hold one brace or none.
int bitCount(quint64 m)
{
    if (!m)
        return 0;
    if (!(m & (m - 1)))
        return 1;
    m = m - ((m >> 1) & 0x5555555555555555ull);
    m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
    m = (m + (m >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((m * 0x0101010101010101ull) >> 56);
}

} // namespace

ListScanner::Found ListScanner::scanBytes(const char *p, size_t n, size_t cutFrom)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (m_inText) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inText = false;
            continue;
        }
        switch (c) {
        case '"': m_inText = true; break;
        case '{':
        case '[': ++m_depth; break;
        case '}':
        case ']':
            if (--m_depth == 0) {
                m_sinceCut += i;
                return {Stop::End, i};
            }
            break;
        case ',':
            if (m_depth == 1 && m_sinceCut + i >= cutFrom) {
                m_sinceCut += i;
                return {Stop::Comma, i};
            }
            break;
        default: break;
        }
    }
    m_sinceCut += n;
    return {};
}

ListScanner::Found ListScanner::scan(const char *p, size_t n, size_t cutFrom, char *to)
{
    size_t done = 0;
    // Whole blocks by their bits; a block with a backslash, or right after one, goes byte by byte, as do the ends.
    while (n - done >= 64) {
        const BlockBits b = classify(p + done, to + done);
        if (b.backslash || m_escaped) {
            const Found found = scanBytes(p + done, 64, cutFrom);
            if (found.stop != Stop::None)
                return {found.stop, done + found.at};
            done += 64;
            continue;
        }
        const quint64 inText = prefixXor(b.quote) ^ (m_inText ? ~quint64(0) : 0);
        const quint64 open = b.open & ~inText;
        const quint64 close = b.close & ~inText;
        const quint64 comma = b.comma & ~inText;
        const bool mayCut = comma && m_sinceCut + 64 > cutFrom;
        if (!mayCut && size_t(bitCount(close)) < m_depth) {
            m_depth = m_depth + size_t(bitCount(open)) - size_t(bitCount(close));
            m_inText = (inText >> 63) != 0;
            m_sinceCut += 64;
            done += 64;
            continue;
        }
        // A cut or the end may be here: the nesting and commas in their order.
        for (quint64 events = open | close | comma; events; events &= events - 1) {
            const int i = __builtin_ctzll(events);
            const quint64 bit = quint64(1) << i;
            if (open & bit) {
                ++m_depth;
            } else if (close & bit) {
                if (--m_depth == 0) {
                    m_inText = false;
                    m_sinceCut += size_t(i);
                    return {Stop::End, done + size_t(i)};
                }
            } else if (m_depth == 1 && m_sinceCut + size_t(i) >= cutFrom) {
                m_inText = false;
                m_sinceCut += size_t(i);
                return {Stop::Comma, done + size_t(i)};
            }
        }
        m_inText = (inText >> 63) != 0;
        m_sinceCut += 64;
        done += 64;
    }
    std::memcpy(to + done, p + done, n - done);
    const Found found = scanBytes(p + done, n - done, cutFrom);
    if (found.stop != Stop::None)
        return {found.stop, done + found.at};
    return {};
}

} // namespace cardexport
