#pragma once

#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryMediaInfo.h"

#include <QImage>
#include <QString>

// Pictures and facts of capture files, for the thumbnail service; tests replace it. Called on worker
// threads, several at once.
class MediaDecoder
{
public:
    virtual ~MediaDecoder() = default;
    // A picture of the file whose longer side is at most maxPixelSize, shown upright; the first frame
    // of a movie or GIF. Null when none can be made.
    virtual QImage thumbnail(const QString &path, LibraryMediaKind kind, int maxPixelSize) = 0;
    virtual LibraryMediaInfo info(const QString &path, LibraryMediaKind kind) = 0;
};
