#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>

// Whole-display stills, all taken at one moment, as an area selection shows them frozen behind its
// overlay. The capture service answers; the selection only asks.
class DisplayStills
{
public:
    virtual ~DisplayStills() = default;

    // The stills of the listed displays by display identifier; displays that are not connected or
    // fail are left out. GUI thread; the future may finish on another.
    virtual QFuture<QHash<quint32, QImage>> stills(const QList<quint32> &displayIDs) = 0;
};
