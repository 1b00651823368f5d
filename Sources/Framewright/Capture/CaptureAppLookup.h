#pragma once

#include "Framewright/Capture/CaptureAppQueries.h"
#include "Framewright/Capture/WindowApps.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Library/CaptureApp.h"
#include "FramewrightCore/Library/CaptureAppMatch.h"
#include "Platform/Screens/ScreenDescription.h"
#include "Platform/Windows/WindowInfo.h"

#include <QMutex>
#include <QPointer>

#include <memory>
#include <optional>

class CapturePlatform;
class DesktopApplicationIndex;
class WindowList;

// The application (and window title) a capture shows: of the window that owns most of an area, of a
// whole display (the frontmost application's window preferred), or of a window captured by its id.
// The area and display lookups never name this program. The name comes from the window's .desktop
// file (found by WM_CLASS), else from WM_CLASS itself. Made and asked on the GUI thread; the queries
// it readies may run on any thread, also after it is gone.
class CaptureAppLookup : public CaptureAppQueries, public WindowApps
{
public:
    struct Environment
    {
        std::shared_ptr<WindowList> windows;
        std::shared_ptr<DesktopApplicationIndex> applications;
        // Whose screens (the primary first) the lookups place regions on; none has no screens.
        CapturePlatform *platform = nullptr;
        qint32 ownPID = 0;
    };
    // The platform's window list and screens, the installed .desktop files and this process.
    static Environment platformEnvironment(CapturePlatform &platform);

    explicit CaptureAppLookup(Environment environment);

    std::optional<CaptureApp> appForArea(const CaptureRegion &region);
    std::optional<CaptureApp> appForScreen(const CaptureRegion &region);
    // The same lookups as queries; nothing is read from the X server until they run.
    CaptureAppQuery areaQuery(const CaptureRegion &region) const override;
    CaptureAppQuery screenQuery(const CaptureRegion &region) const override;
    std::optional<CaptureApp> appForWindow(quint32 windowID) override;

    // The window list in the matcher's space (points, origin at the primary display's top-left, y down),
    // front to back, beside the windows it was made from.
    struct Listed
    {
        QList<CaptureAppWindow> windows;
        QList<WindowInfo> sources;
    };
    Listed windows();
    // A region in the matcher's space; nothing when its display is not connected.
    std::optional<QRectF> windowListRect(const CaptureRegion &region) const;

private:
    // What the queries share with the lookup; the index of .desktop files is read by one at a time.
    struct Sources
    {
        std::shared_ptr<WindowList> windows;
        std::shared_ptr<DesktopApplicationIndex> applications;
        qint32 ownPID = 0;
        QMutex applicationsLock;

        Listed list(const QList<ScreenDescription> &screens) const;
        std::optional<CaptureApp> app(const WindowInfo &window);
        std::optional<CaptureApp> appFor(const std::optional<CaptureAppWindow> &match, const Listed &listed);
        std::optional<CaptureApp> forArea(const QRectF &rect, const QList<ScreenDescription> &screens);
        std::optional<CaptureApp> forScreen(const QRectF &rect, const QList<ScreenDescription> &screens);
    };

    QList<ScreenDescription> screens() const;
    using Match = std::optional<CaptureApp> (Sources::*)(const QRectF &rect, const QList<ScreenDescription> &screens);
    CaptureAppQuery query(const CaptureRegion &region, Match match) const;

    QPointer<CapturePlatform> m_platform;
    std::shared_ptr<Sources> m_sources;
};
