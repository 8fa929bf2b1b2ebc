#pragma once

// What the card benchmarks measure a keystroke against, and the machine's load they print beside each figure.

#include "CardsViewModel.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

/// The yardstick of one keystroke as a skilled user writes it: the cards whose packed search text (the one the
/// search reads) holds the query, by memmem over the whole text, going on at the next card after each hit.
inline qsizetype packedScan(const CardsViewModel::Prepared &packed, const QString &query)
{
    const QByteArray needle = query.toLower().toUtf8();
    const char *text = packed.searchText.constData();
    const auto size = size_t(packed.searchText.size());
    const std::vector<qsizetype> &starts = packed.starts;
    qsizetype hits = 0;
    qsizetype card = 0;
    size_t at = 0;
    while (const void *hit = memmem(text + at, size - at, needle.constData(), size_t(needle.size()))) {
        const auto offset = qsizetype(static_cast<const char *>(hit) - text);
        // The next card is the usual answer; a far one is found by halves.
        for (int k = 0; k < 8 && starts[size_t(card) + 1] <= offset; ++k)
            ++card;
        if (starts[size_t(card) + 1] <= offset)
            card = qsizetype(std::upper_bound(starts.begin() + card + 1, starts.end(), offset) - starts.begin()) - 1;
        ++hits;
        at = size_t(starts[size_t(++card)]);
    }
    return hits;
}

/// The machine's load average over the last minute, as /proc/loadavg gives it.
inline double machineLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}
