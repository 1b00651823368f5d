#pragma once

#include "Framewright/Capture/CaptureError.h"
#include "Framewright/Capture/WindowCapture.h"
#include "Framewright/Services/DisplayStills.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "Platform/Screens/ScreenDescription.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSet>

#include <memory>
#include <optional>

class CaptureDesktop;
class CapturePlatform;
class PanelConcealer;
class ScreenContentList;
class ScreenGrabber;

// Every still of the program, straight from the display: an area of one display, frozen stills of
// several displays at one moment, the desktop picture of a display, one window, and a tiny warm-up
// grab. Our own visible floating panels never appear: those that would be caught are taken off the
// screen for the grab (see PanelConcealer). The service keeps no state of its own; any number of
// instances over one environment behave alike. Called on the GUI thread; the grabs run on the
// concealer's grab thread, and the futures finish there.
class CaptureService : public DisplayStills
{
public:
    struct Environment
    {
        std::shared_ptr<ScreenGrabber> grabber; // none: no display, every capture fails
        ScreenContentList *contents = nullptr;
        // The displays as they are now and our panels that are showing; none: no display is live
        // (only the stills and captures of areas still work) and no panel is kept out.
        std::shared_ptr<const CaptureDesktop> desktop;
        std::shared_ptr<PanelConcealer> concealer;
    };

    // The platform's grabber and screens, and a content list over its screens and windows (the
    // application's one list for the session's platform); `desktop`, when given, in place of the
    // platform's screens with no panels.
    static Environment platformEnvironment(
        CapturePlatform &platform, std::shared_ptr<const CaptureDesktop> desktop = nullptr);

    explicit CaptureService(Environment environment);

    // How long a caller keeps the picture. A capture that lives on (delivery, card, clipboard) gets
    // memory of its own, so that the next grab finds the grabber's memory free. A frame of a loop,
    // dropped within moments, keeps the grabber's memory: copying it into fresh memory each time costs
    // the loop more than it saves.
    enum class PictureLife { kept, brief };

    // The region's rectangle at the display's pixel density. A region that is not exact is grown to
    // 8 × 8 points and moved onto its display; an exact one (the previous area) must fit the display
    // as it is now, else regionUnavailable. `excludingWindowIDs`: further windows of ours to keep out.
    // Cancelling the future before the grab's turn leaves the screen ungrabbed.
    QFuture<CaptureResult<QImage>> capture(const CaptureRegion &region, bool showCursor,
        const QSet<quint32> &excludingWindowIDs, bool requireExactRegion, PictureLife life = PictureLife::kept);

    // Whole-display stills of the listed displays, all taken at one moment; displays that are not
    // connected or fail are left out. Callers that must wait for something (the desktop covers) wait
    // before they ask.
    QFuture<QHash<quint32, QImage>> stills(const QList<quint32> &displayIDs) override;

    // The desktop's background picture on that display, where the desktop publishes one.
    std::optional<QImage> desktopPicture(quint32 displayID);

    // A 2 × 2 grab of the first display that fills the content list, then one grab of every display
    // on the grab thread; every failure is swallowed.
    QFuture<void> warmUp();

    // A run of grabs that holds up to `framesHeld` pictures at once (a scrolling capture's frames)
    // keeps that many buffers for reuse until it asks for 1 again: a buffer made anew during the run
    // costs the X server a fault for each of its pages, and the server answers nobody meanwhile.
    void keepFrameBuffers(int framesHeld);
    // A second buffer for grabs as large as the largest display, written by the server a strip at a
    // time on the grab thread; kept while keepFrameBuffers asks for more than one.
    void prepareSpareFrameBuffer();

    // One window by its window id (the window manager's frame included), read from a fresh window
    // list. `showCursor`: the "captureCursor" preference. With `shadow` the picture goes through the
    // shadow measuring of WindowShadow; the display's windows carry no shadow of their own, so the measured
    // picture is the plain one unless the window is translucent at its edges. Without a compositor a
    // window that others cover is brought to the front for the grab and put back after it, so the
    // picture holds the window's own pixels, not those of the windows over it.
    QFuture<CaptureResult<WindowCapture>> captureWindow(quint32 windowID, bool shadow, bool showCursor);

    const Environment &environment() const { return m_environment; }

private:
    struct AreaPlan
    {
        QRect native;
        QSize pixels;
    };
    CaptureResult<AreaPlan> planArea(const CaptureRegion &region, bool requireExactRegion) const;
    QSet<quint32> visiblePanels() const;

    Environment m_environment;
};
