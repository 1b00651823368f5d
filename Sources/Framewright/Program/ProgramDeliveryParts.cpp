/*
 * Reads titles, first frames and durations of recordings, and picks the display for a capture's
 * card. Titles go through the shared reader handed in, while frames and durations use a temporary
 * reader for each call.
 */
#include "Framewright/Program/ProgramDeliveryParts.h"

#include "Framewright/Shell/ScreenHelpers.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Screens/ScreenList.h"

#include <QScreen>

ProgramRecordingMedia::ProgramRecordingMedia(std::shared_ptr<MediaTitleReading> titles) : m_titles(std::move(titles))
{ }

QFuture<QStringList> ProgramRecordingMedia::mediaTitleLines(const QString &path) const
{
    return m_titles->mediaTitleLines(path);
}

QImage ProgramRecordingMedia::firstFrame(const QString &path, int maxPixelSize) const
{
    return FfmpegFirstFrameReader().firstFrame(path, maxPixelSize);
}

std::optional<double> ProgramRecordingMedia::duration(const QString &path, LibraryMediaKind kind) const
{
    return MediaReader().info(path, kind).duration;
}

quint32 PointerCardDisplay::cardDisplay(const CaptureRegion &region)
{
    // A region taken on display 5 keeps 5 while the screen list still finds it; once it is gone, a
    // pointer on display 2 gives 2.
    if (ScreenList::find(region.displayID))
        return quint32(region.displayID);
    QScreen *screen = ScreenHelpers::pointerScreen();
    // With no screen under the pointer either, the region's own ID is returned even though the
    // list did not find it.
    return screen ? ScreenHelpers::displayID(screen) : quint32(region.displayID);
}

ProgramDeliveryParts::ProgramDeliveryParts(std::shared_ptr<MediaTitleReading> titles)
    : media(std::make_shared<ProgramRecordingMedia>(std::move(titles)))
{ }
