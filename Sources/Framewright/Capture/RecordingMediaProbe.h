#pragma once

#include "Framewright/Services/MediaTitleReading.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QFuture>
#include <QImage>
#include <QStringList>

#include <optional>

// What the delivery reads of a finished movie or GIF: the lines of text it shows (asked on the GUI
// thread), and its first frame and length, which block and are read away from the GUI thread, so they
// must be safe on any thread.
class RecordingMediaProbe : public MediaTitleReading
{
public:
    virtual ~RecordingMediaProbe() = default;

    // The first frame scaled to fit maxPixelSize; a null image when it cannot be decoded.
    virtual QImage firstFrame(const QString &path, int maxPixelSize) const = 0;
    // The length in seconds, none when it cannot be read.
    virtual std::optional<double> duration(const QString &path, LibraryMediaKind kind) const = 0;
};
