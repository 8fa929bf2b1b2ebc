#pragma once

#include <QList>

/// The card ids from `from` to `to`, by `step`.
inline QList<qint64> range(qint64 from, qint64 to, qint64 step = 1)
{
    QList<qint64> out;
    for (qint64 id = from; id <= to; id += step)
        out.append(id);
    return out;
}
