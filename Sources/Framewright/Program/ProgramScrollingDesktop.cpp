/*
 * Serves a scrolling capture with pictures of its region, the places of the screens around it and
 * turns of the wheel. Screens are looked up by display ID on each call, so an ID that no longer
 * matches one gives nullopt. The one answer remembered is a yes from the input probe.
 */
#include "Framewright/Program/ProgramScrollingDesktop.h"

#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Scrolling/ScrollingWheel.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Permissions/PermissionProbes.h"
#include "Platform/Screens/ScreenList.h"

#include <QGuiApplication>
#include <QScreen>

ProgramScrollingDesktop::ProgramScrollingDesktop(
    CaptureService &capture, CapturePlatform &platform, PermissionWindows &permissions)
    : m_capture(capture)
    , m_platform(platform)
    , m_permissions(permissions)
    , m_wheel(std::make_unique<ScrollingWheel>(platform, capture.environment().contents))
{ }

// Defined here because the header only declares ScrollingWheel, and unique_ptr needs the complete
// type to delete it.
ProgramScrollingDesktop::~ProgramScrollingDesktop() = default;

QFuture<CaptureResult<QImage>> ProgramScrollingDesktop::capture(
    const CaptureRegion &region, const QSet<quint32> &excluded)
{
    return m_capture.capture(region, false, excluded, false, CaptureService::PictureLife::brief);
}

std::optional<QRectF> ProgramScrollingDesktop::area(const CaptureRegion &region)
{
    const std::optional<ScreenDescription> screen = ScreenList::find(region.displayID);
    if (!screen)
        return std::nullopt;
    // The region's rect counts from its own screen's corner, so the screen's origin is added: on a
    // screen at (1920, 0), a rect at (100, 200) lands at (2020, 200) on the desktop.
    return region.rect.translated(screen->geometry.topLeft());
}

std::optional<QRectF> ProgramScrollingDesktop::visibleFrame(const CaptureRegion &region)
{
    const QScreen *screen = ScreenList::qtScreen(region.displayID);
    if (!screen)
        return std::nullopt;
    return QRectF(screen->availableGeometry());
}

void ProgramScrollingDesktop::whenCaughtUp(QObject *context, std::function<void()> work)
{
    m_platform.whenCaughtUp(context, std::move(work));
}

QList<QRectF> ProgramScrollingDesktop::otherScreens(const CaptureRegion &region)
{
    QList<QRectF> frames;
    // For an unknown display this is null, which equals no screen in the loop, so every screen is
    // listed.
    const QScreen *own = ScreenList::qtScreen(region.displayID);
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != own)
            frames.append(QRectF(screen->availableGeometry()));
    }
    return frames;
}

// Only a yes is kept. After a no the probe runs again on the next call, so input that becomes
// possible later is noticed.
bool ProgramScrollingDesktop::canPostInput()
{
    // The probe opens a connection of its own, too slow to ask at every wheel step on the GUI thread;
    // the server's XTEST does not go away once seen.
    return m_canPost || (m_canPost = PermissionProbes::canPostInput());
}

bool ProgramScrollingDesktop::scrollDown(const CaptureRegion &region, int notches)
{
    return m_wheel->scrollDown(region, notches);
}

QSet<quint32> ProgramScrollingDesktop::accessibilityWindowIDs()
{
    return m_permissions.windowIDs(PermissionKind::accessibility);
}
