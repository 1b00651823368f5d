#pragma once

#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Recording/DrawingCanvas.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "Platform/Recording/RecordingOptions.h"

#include <QRect>

#include <memory>
#include <optional>

class LiveDrawingOverlay;
class QObject;
class QWidget;
class RecordingCountdown;
class RecordingPillModel;
class RecordingTake;

// What a take shows on the screen round its area, and what it reads of the screen.
class TakeScreen
{
public:
    virtual ~TakeScreen() = default;

    // The region on screen in Qt desktop coordinates; none when its display is gone.
    virtual std::optional<QRect> area(const CaptureRegion &region) = 0;
    // The application the area shows, readied here and looked up on a worker while the take runs; an
    // empty query finds none.
    virtual CaptureAppQuery appForArea(const CaptureRegion &region) = 0;
    // A count over the area, a child of `parent`; none: the take starts at once.
    virtual RecordingCountdown *makeCountdown(QObject *parent) = 0;
    // The controls round the area for the take's length, driving `take`; deleting the object takes them
    // down.
    virtual std::unique_ptr<QObject> showControls(
        const QRect &area, const RecordingOptions &options, RecordingTake &take)
        = 0;
    // The drawing over the area for the take's length, cutting cover pictures from `stills`; none: the
    // take has no drawing.
    virtual std::unique_ptr<LiveDrawingOverlay> showDrawing(
        const QRect &area, const RecordingOptions &options, DrawingCanvas::StillRequest stills)
        = 0;
    // The drawing tools beside the area while the user draws; none: no panel.
    virtual std::unique_ptr<QWidget> showToolPanel(const QRect &area, RecordingPillModel &model) = 0;
};
