#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QFuture>
#include <QImage>
#include <QStringList>

#include <optional>

// What the delivery reads of a finished movie or GIF. The first frame and the length block and are
// read away from the GUI thread, so they must be safe on any thread.
class RecordingMediaProbe
{
public:
    virtual ~RecordingMediaProbe() = default;

    // Lines of text the recording shows, within the recogniser's bound; asked on the GUI thread.
    virtual QFuture<QStringList> titleLines(const QString &path) const = 0;
    // The first frame scaled to fit maxPixelSize; a null image when it cannot be decoded.
    virtual QImage firstFrame(const QString &path, int maxPixelSize) const = 0;
    // The length in seconds, none when it cannot be read.
    virtual std::optional<double> duration(const QString &path, LibraryMediaKind kind) const = 0;
};
