#include "Framewright/Capture/CaptureAppLookup.h"

#include "Framewright/Capture/CaptureGeometry.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "Platform/Desktop/DesktopApplicationIndex.h"
#include "Platform/Screens/GlobalCoordinates.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/Windows/EwmhWindowList.h"

#include <QCoreApplication>

CaptureAppLookup::Environment CaptureAppLookup::x11Environment(std::shared_ptr<XcbConnection> connection)
{
    Environment e;
    e.windows = connection ? EwmhWindowList::create(std::move(connection)) : EwmhWindowList::create();
    e.applications = std::make_shared<DesktopApplicationIndex>();
    e.screens = [] { return ScreenList::current(); };
    e.ownPID = qint32(QCoreApplication::applicationPid());
    return e;
}

CaptureAppLookup::CaptureAppLookup(Environment environment) : m_environment(std::move(environment))
{ }

CaptureAppLookup::Listed CaptureAppLookup::windows()
{
    Listed listed;
    if (!m_environment.windows)
        return listed;
    const QList<ScreenDescription> screens
        = m_environment.screens ? m_environment.screens() : QList<ScreenDescription>();
    if (screens.isEmpty())
        return listed;
    const QRectF primary = screens.first().geometry;
    for (const WindowInfo &info : m_environment.windows->windows()) {
        // Device pixels become points by the ratio of the screen that shows the window's centre.
        const QRectF logical = CaptureGeometry::logicalWindowFrame(screens, QRectF(info.frame));
        CaptureAppWindow w;
        w.frame = GlobalCoordinates::toWindowList(logical, primary);
        w.layer = info.layer;
        w.alpha = info.alpha;
        w.ownerPID = info.pid;
        if (!info.title.isNull())
            w.title = info.title;
        listed.windows.append(w);
        listed.sources.append(info);
    }
    return listed;
}

std::optional<QRectF> CaptureAppLookup::windowListRect(const CaptureRegion &region) const
{
    const QList<ScreenDescription> screens
        = m_environment.screens ? m_environment.screens() : QList<ScreenDescription>();
    if (screens.isEmpty())
        return std::nullopt;
    for (const ScreenDescription &screen : screens) {
        if (screen.displayID != region.displayID)
            continue;
        const DisplayGeometry geometry(screen.displayID, screen.frame, screen.scale);
        const QRectF global = FramewrightGeometry::globalRect(region.rect, geometry);
        // Flipped against the primary display, whichever display the area is on.
        const QRectF primary(screens.first().geometry);
        return GlobalCoordinates::toWindowList(GlobalCoordinates::fromModel(global, primary), primary);
    }
    return std::nullopt;
}

std::optional<CaptureApp> CaptureAppLookup::app(const WindowInfo &window)
{
    std::optional<DesktopEntry> entry;
    if (m_environment.applications)
        entry = m_environment.applications->find(window.instanceName, window.className);
    QString name;
    std::optional<QString> identifier;
    if (entry) {
        name = entry->name;
        identifier = entry->id;
    } else {
        name = !window.className.isEmpty() ? window.className : window.instanceName;
        if (!window.instanceName.isEmpty())
            identifier = window.instanceName;
    }
    if (name.isEmpty())
        return std::nullopt;
    std::optional<QString> title;
    if (!window.title.isNull())
        title = window.title;
    return CaptureApp(name, identifier, title);
}

std::optional<CaptureApp> CaptureAppLookup::appFor(const std::optional<CaptureAppWindow> &match, const Listed &listed)
{
    if (!match)
        return std::nullopt;
    const qsizetype index = listed.windows.indexOf(*match);
    if (index < 0)
        return std::nullopt;
    return app(listed.sources[index]);
}

std::optional<CaptureApp> CaptureAppLookup::appForArea(const CaptureRegion &region)
{
    const std::optional<QRectF> rect = windowListRect(region);
    if (!rect)
        return std::nullopt;
    const Listed listed = windows();
    return appFor(CaptureAppMatch::windowForArea(*rect, listed.windows, m_environment.ownPID), listed);
}

std::optional<CaptureApp> CaptureAppLookup::appForScreen(const CaptureRegion &region)
{
    const std::optional<QRectF> rect = windowListRect(region);
    if (!rect)
        return std::nullopt;
    const quint32 active = m_environment.windows ? m_environment.windows->activeWindow() : 0;
    const Listed listed = windows();
    std::optional<qint32> frontmost;
    for (const WindowInfo &w : listed.sources) {
        if (w.id == active && w.pid != 0) {
            frontmost = w.pid;
            break;
        }
    }
    return appFor(CaptureAppMatch::windowForScreen(*rect, frontmost, listed.windows, m_environment.ownPID), listed);
}

std::optional<CaptureApp> CaptureAppLookup::appForWindow(quint32 windowID)
{
    if (!m_environment.windows)
        return std::nullopt;
    for (const WindowInfo &w : m_environment.windows->windows()) {
        if (w.id == windowID)
            return app(w);
    }
    return std::nullopt;
}
