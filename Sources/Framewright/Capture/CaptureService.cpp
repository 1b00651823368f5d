/*
 * Turns requests for pictures of the screen into grabs. A request is first worked out in the
 * calling thread: the content list gives the displays or the window, and geometry helpers turn
 * points into a native rectangle and a picture size. The concealer then gets the panels to hide
 * and a closure that grabs, shapes the picture and fulfils a promise whose future the caller
 * already holds. What fails before that is answered with a finished future. The closures hold
 * copies and shared pointers, not the service, so a grab under way does not depend on it. The
 * desktop background alone is grabbed directly in the caller's thread.
 */
#include "Framewright/Capture/CaptureService.h"

#include "FramewrightCore/Imaging/PngWriter.h"
#include "Platform/Process/MemoryTrim.h"

#include <QThreadPool>

#include "Framewright/Capture/CaptureDesktop.h"
#include "Framewright/Capture/CaptureGeometry.h"
#include "Framewright/Capture/CoveringWindows.h"
#include "Framewright/Capture/GrabbedImage.h"
#include "Framewright/Capture/PanelConcealer.h"
#include "Framewright/Capture/ScreenContentList.h"
#include "Framewright/Capture/WindowShadow.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "Platform/Capture/CapturePlatform.h"

#include <QPointer>
#include <QPromise>

namespace {

// For answers known before any grab is queued, so that callers handle one kind of future on every
// path.
template<typename T> QFuture<T> ready(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

// Shared because a QPromise can only be moved, while the closure that holds it may have to be
// copied. If the last holder goes without finishing it, Qt cancels the future, so a caller is not
// left waiting.
template<typename T> std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// The result goes in before the finish: Qt ignores a result added to a finished promise.
template<typename T> void fulfil(QPromise<T> &promise, T value)
{
    promise.addResult(std::move(value));
    promise.finish();
}

} // namespace

// The order matters: the concealer is built with the grabber set just before, so both work on the
// same one. It also keeps a reference to the platform for flushing, and the content list is a
// plain pointer, so the platform has to outlive the environment and its copies.
CaptureService::Environment CaptureService::platformEnvironment(
    CapturePlatform &platform, std::shared_ptr<const CaptureDesktop> desktop)
{
    Environment e;
    e.grabber = platform.grabber();
    e.contents = ScreenContentList::over(platform);
    e.desktop = desktop ? std::move(desktop) : std::make_shared<PlatformCaptureDesktop>(platform);
    e.concealer = std::make_shared<PanelConcealer>(
        e.grabber, SettleTracker::Timing {}, PanelConcealer::Restack {}, [&platform] { platform.flush(); });
    return e;
}

CaptureService::CaptureService(Environment environment) : m_environment(std::move(environment))
{ }

// Without a desktop there are no panels to name, and the set is empty.
QSet<quint32> CaptureService::visiblePanels() const
{
    return m_environment.desktop ? m_environment.desktop->visiblePanels() : QSet<quint32>();
}

// Works out what to grab without grabbing: the native rectangle to read and the pixel size the
// picture must have. A rectangle of 100 × 50 points on a display of scale 2 gives a picture of 200
// × 100 pixels.
CaptureResult<CaptureService::AreaPlan> CaptureService::planArea(
    const CaptureRegion &region, bool requireExactRegion) const
{
    // Only the display is asked for: the windows to leave out are hidden by their ids (an X grab cannot
    // leave a window out), so a window the cached list does not know yet needs no fresh list, which
    // would cost the GUI thread a trip to the server for every window on the screen.
    const CaptureResult<ShareableContent> content = m_environment.contents->current({ region.displayID }, {});
    if (!content.ok())
        return content.error();
    const ScreenDescription *display = content.value().display(region.displayID);
    // A caller that insists on the exact region hears that the region is gone, whatever the cause;
    // others hear that the display is missing.
    if (!display)
        return requireExactRegion ? CaptureServiceError::regionUnavailable : CaptureServiceError::missingDisplay;

    const DisplayGeometry geometry(display->displayID, CaptureGeometry::localBounds(*display), display->scale);
    QRectF source;
    if (requireExactRegion) {
        const std::optional<ScreenDescription> live
            = m_environment.desktop ? m_environment.desktop->liveScreen(region.displayID) : std::nullopt;
        if (!live)
            return CaptureServiceError::regionUnavailable;
        const DisplayGeometry liveGeometry(live->displayID, live->frame, live->scale);
        // The region must fit both descriptions: the listed one, which may be cached and which the
        // conversion below uses, and the live one, which shows a display that has changed since.
        if (!region.fits(geometry) || !region.fits(liveGeometry))
            return CaptureServiceError::regionUnavailable;
        source = region.rect;
    } else {
        source
            = FramewrightGeometry::clampedLocalRect(region.rect, geometry, FramewrightGeometry::minimumSelectionSize);
    }
    AreaPlan plan;
    plan.pixels = FramewrightGeometry::pixelSize(source, geometry.scale);
    plan.native = CaptureGeometry::nativeSourceRect(source, *display, plan.pixels);
    return plan;
}

QFuture<CaptureResult<QImage>> CaptureService::capture(const CaptureRegion &region, bool showCursor,
    const QSet<quint32> &excludingWindowIDs, bool requireExactRegion, PictureLife life)
{
    using Result = CaptureResult<QImage>;
    // The panels are read now, at the call, not when the grab's turn comes; a panel that appears
    // in between is not in the set.
    const QSet<quint32> exclusion = excludingWindowIDs | visiblePanels();
    const CaptureResult<AreaPlan> plan = planArea(region, requireExactRegion);
    if (!plan.ok())
        return ready(Result(plan.error()));
    if (!m_environment.grabber)
        return ready(Result(CaptureError::fromGrab(GrabError::NoDisplay)));

    // The future is taken before the closure is handed over, since the grab may finish on the
    // other thread before this method returns.
    auto promise = startedPromise<Result>();
    QFuture<Result> future = promise->future();
    std::shared_ptr<ScreenGrabber> grabber = m_environment.grabber;
    const AreaPlan area = plan.value();
    m_environment.concealer->whileConcealed(exclusion, { area.native }, [grabber, area, showCursor, promise, life] {
        // A capture given up before its turn (the future cancelled) grabs nothing.
        if (promise->isCanceled())
            return promise->finish();
        const GrabResult grab = grabber->grabArea(area.native, showCursor);
        if (!grab.ok())
            return fulfil(*promise, Result(CaptureError::fromGrab(grab.error)));
        fulfil(*promise,
            Result(life == PictureLife::kept ? GrabbedImage::owned(grab.image, area.pixels)
                                             : GrabbedImage::atSize(grab.image, area.pixels)));
    });
    return future;
}

QFuture<QHash<quint32, QImage>> CaptureService::stills(const QList<quint32> &displayIDs)
{
    using Stills = QHash<quint32, QImage>;
    const QSet<quint32> exclusion = visiblePanels();
    const CaptureResult<ShareableContent> content = m_environment.contents->current(displayIDs, {});
    if (!content.ok() || !m_environment.grabber)
        return ready(Stills());

    struct Target
    {
        quint32 displayID;
        QRect native;
        QSize pixels;
    };
    QList<Target> targets;
    // Runs parallel to the targets: both are filled in the same step, so that the grab at an index
    // belongs to the target at that index.
    QList<QRect> areas;
    for (const ScreenDescription &display : content.value().displays) {
        if (!displayIDs.contains(display.displayID))
            continue;
        const QSize pixels = FramewrightGeometry::pixelSize(CaptureGeometry::localBounds(display), display.scale);
        targets.append({ display.displayID, display.nativeGeometry, pixels });
        areas.append(display.nativeGeometry);
    }
    // With none of the asked displays connected the answer is an empty hash, not an error, and
    // nothing is hidden or grabbed.
    if (targets.isEmpty())
        return ready(Stills());

    auto promise = startedPromise<Stills>();
    QFuture<Stills> future = promise->future();
    std::shared_ptr<ScreenGrabber> grabber = m_environment.grabber;
    m_environment.concealer->whileConcealed(exclusion, areas, [grabber, targets, areas, promise] {
        const QList<GrabResult> grabs = grabber->grabAreasTogether(areas, false);
        Stills stills;
        // Bounded by both lists, in case fewer grabs come back than were asked for. If the second
        // of three displays fails, the hash holds the first and the third.
        for (qsizetype i = 0; i < targets.size() && i < grabs.size(); ++i) {
            if (grabs[i].ok())
                stills.insert(targets[i].displayID, GrabbedImage::atSize(grabs[i].image, targets[i].pixels));
        }
        fulfil(*promise, std::move(stills));
    });
    return future;
}

// Asks the live screens rather than the content list, and hides no panels, as it reads the
// background and not the screen. It blocks its caller for the length of the grab, and any failure
// gives no picture.
std::optional<QImage> CaptureService::desktopPicture(quint32 displayID)
{
    if (!m_environment.grabber || !m_environment.desktop)
        return std::nullopt;
    const std::optional<ScreenDescription> display = m_environment.desktop->liveScreen(displayID);
    if (!display)
        return std::nullopt;
    const GrabResult grab = m_environment.grabber->grabDesktopBackground(display->nativeGeometry);
    if (!grab.ok())
        return std::nullopt;
    return GrabbedImage::owned(grab.image, grab.image.size());
}

QFuture<void> CaptureService::warmUp()
{
    const CaptureResult<ShareableContent> content = m_environment.contents->current({}, {});
    if (!content.ok() || content.value().displays.isEmpty() || !m_environment.grabber || !m_environment.concealer)
        return QtFuture::makeReadyFuture();
    // Only valid after the check above: taking the first entry of an empty list is an error in Qt.
    const QRect first = content.value().displays.first().nativeGeometry;
    QList<QRect> areas;
    for (const ScreenDescription &display : content.value().displays)
        areas.append(display.nativeGeometry);
    std::shared_ptr<ScreenGrabber> grabber = m_environment.grabber;
    return m_environment.concealer->onGrabThread([grabber, first, areas] {
        // The result is dropped on purpose, here and in the loop below: a failed warm-up grab must
        // not stop the start.
        grabber->grabArea(QRect(first.topLeft(), QSize(2, 2)), false);
        // The first overlay grabs every display: doing it once now sizes the shared-memory segments
        // and has the server write into them, so the first real grab finds them ready. One display at
        // a time, not together: a warm-up has no reason to hold the whole server, which would freeze
        // every other program on the display if this one were stopped meanwhile.
        for (const QRect &area : areas)
            grabber->grabArea(area, false);
        // The encoder's threads are started by a first encoding, of a plain picture: encoding a whole
        // display here cost the start the better part of a second of processor time, which the first
        // capture does not need.
        QThreadPool::globalInstance()->start([] {
            PngWriter::warmUp();
            // After the encoding, so that memory the encoding has freed can be released too.
            MemoryTrim::releaseFreeMemory();
        });
    });
}

void CaptureService::keepFrameBuffers(int framesHeld)
{
    if (!m_environment.grabber || !m_environment.concealer)
        return;
    // On the grab thread, in line with the grabs around it.
    m_environment.concealer->onGrabThread(
        [grabber = m_environment.grabber, framesHeld] { grabber->prepareStream(QRect(), framesHeld, 0); });
}

void CaptureService::prepareSpareFrameBuffer()
{
    if (!m_environment.grabber || !m_environment.concealer)
        return;
    const CaptureResult<ShareableContent> content = m_environment.contents->current({}, {});
    if (!content.ok())
        return;
    QRect largest;
    for (const ScreenDescription &display : content.value().displays) {
        const QRect area = display.nativeGeometry;
        // Compared in 64 bits, since a product of two int sides can overflow. The empty start
        // counts as 0, so the first real display wins; 3840 × 2160 (8294400) then replaces 1920 ×
        // 1080 (2073600), while an equal area leaves the earlier one.
        if (qint64(area.width()) * area.height() > qint64(largest.width()) * largest.height())
            largest = area;
    }
    if (largest.isEmpty())
        return;
    m_environment.concealer->onGrabThread(
        [grabber = m_environment.grabber, largest] { grabber->prepareSpareBuffer(largest); });
}

QFuture<CaptureResult<WindowCapture>> CaptureService::captureWindow(quint32 windowID, bool shadow, bool showCursor)
{
    using Result = CaptureResult<WindowCapture>;
    // A fresh list rather than the cached one: the window may be new or have moved, and its frame
    // decides the display, the area to clear and the windows above it.
    const CaptureResult<ShareableContent> content = m_environment.contents->fresh();
    if (!content.ok())
        return ready(Result(content.error()));
    const WindowInfo *window = content.value().window(windowID);
    if (!window)
        return ready(Result(CaptureServiceError::missingWindow));
    if (!m_environment.grabber)
        return ready(Result(CaptureError::fromGrab(GrabError::NoDisplay)));

    WindowCapture base;
    // The display that shows the window's centre counts as its own, so a window across two
    // displays gets just one. In floating point a width of 101 has its middle at 50.5, where whole
    // numbers would round it. If no display shows the centre, the capture keeps its default
    // display and scale.
    const QPointF centre = QRectF(window->frame).center();
    for (const ScreenDescription &display : content.value().displays) {
        if (CaptureGeometry::showsNativePoint(display, centre)) {
            base.displayID = display.displayID;
            // Never below 1: a display scale of 0.75 is recorded as 1, one of 2 stays 2.
            base.scale = std::max(1.0, display.scale);
            break;
        }
    }

    QSet<quint32> exclusion = visiblePanels();
    // The window asked for may be one of our own panels; left in the set, it would be hidden for
    // its own grab.
    exclusion.remove(windowID);
    // Windows over it, unless a compositor keeps its pixels: it comes to the front for the grab.
    const std::optional<CoveringWindows::Raise> raise
        = CoveringWindows::raise(content.value().windows, windowID, exclusion);
    auto promise = startedPromise<Result>();
    QFuture<Result> future = promise->future();
    std::shared_ptr<ScreenGrabber> grabber = m_environment.grabber;
    m_environment.concealer->whileConcealed(
        exclusion, { window->frame },
        [=] {
            const GrabResult grab = grabber->grabWindow(windowID, showCursor);
            if (!grab.ok()) {
                fulfil(*promise, Result(CaptureError::fromGrab(grab.error)));
                return;
            }
            // A copy, because what a lambda captures by value is const inside it.
            WindowCapture capture = base;
            capture.image = GrabbedImage::owned(grab.image, grab.image.size());
            if (shadow) {
                // The display keeps no shadow with a window: every "shadowed picture" is the plain one at the size
                // the measuring asks for.
                const QImage plain = capture.image;
                const auto picture = [&plain](const QSize &size) -> std::optional<QImage> {
                    return GrabbedImage::atSize(plain, size);
                };
                // Without a measured result the plain picture stays, so asking for a shadow does
                // not make a capture fail.
                if (std::optional<QImage> shadowed = WindowShadow::measured(plain.size(), plain.width(), picture))
                    capture.image = *shadowed;
            }
            fulfil(*promise, Result(std::move(capture)));
        },
        raise);
    return future;
}
