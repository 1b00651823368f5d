#include "Framewright/Capture/CaptureAppLookup.h"

#include "Framewright/Capture/CaptureGeometry.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Desktop/DesktopApplicationIndex.h"
#include "Platform/Screens/GlobalCoordinates.h"
#include "Platform/Windows/WindowList.h"

#include <QCoreApplication>

CaptureAppLookup::Environment CaptureAppLookup::platformEnvironment(CapturePlatform &platform)
{
    Environment e;
    e.windows = platform.windowList();
    e.applications = std::make_shared<DesktopApplicationIndex>();
    e.platform = &platform;
    e.ownPID = qint32(QCoreApplication::applicationPid());
    return e;
}

CaptureAppLookup::CaptureAppLookup(Environment environment)
    : m_platform(environment.platform), m_sources(std::make_shared<Sources>())
{
    m_sources->windows = std::move(environment.windows);
    m_sources->applications = std::move(environment.applications);
    m_sources->ownPID = environment.ownPID;
}

QList<ScreenDescription> CaptureAppLookup::screens() const
{
    return m_platform ? m_platform->screens() : QList<ScreenDescription>();
}

CaptureAppLookup::Listed CaptureAppLookup::windows()
{
    return m_sources->list(screens());
}

CaptureAppLookup::Listed CaptureAppLookup::Sources::list(const QList<ScreenDescription> &screens) const
{
    Listed listed;
    if (!windows || screens.isEmpty())
        return listed;
    const QRectF primary = screens.first().geometry;
    for (const WindowInfo &info : windows->windows()) {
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
    const QList<ScreenDescription> screens = this->screens();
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

std::optional<CaptureApp> CaptureAppLookup::Sources::app(const WindowInfo &window)
{
    std::optional<DesktopEntry> entry;
    if (applications) {
        QMutexLocker lock(&applicationsLock);
        entry = applications->find(window.instanceName, window.className);
    }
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

std::optional<CaptureApp> CaptureAppLookup::Sources::appFor(
    const std::optional<CaptureAppWindow> &match, const Listed &listed)
{
    if (!match)
        return std::nullopt;
    const qsizetype index = listed.windows.indexOf(*match);
    if (index < 0)
        return std::nullopt;
    return app(listed.sources[index]);
}

std::optional<CaptureApp> CaptureAppLookup::Sources::forArea(
    const QRectF &rect, const QList<ScreenDescription> &screens)
{
    const Listed listed = list(screens);
    return appFor(CaptureAppMatch::windowForArea(rect, listed.windows, ownPID), listed);
}

std::optional<CaptureApp> CaptureAppLookup::Sources::forScreen(
    const QRectF &rect, const QList<ScreenDescription> &screens)
{
    const quint32 active = windows ? windows->activeWindow() : 0;
    const Listed listed = list(screens);
    std::optional<qint32> frontmost;
    for (const WindowInfo &w : listed.sources) {
        if (w.id == active && w.pid != 0) {
            frontmost = w.pid;
            break;
        }
    }
    return appFor(CaptureAppMatch::windowForScreen(rect, frontmost, listed.windows, ownPID), listed);
}

CaptureAppQuery CaptureAppLookup::query(const CaptureRegion &region, Match match) const
{
    const std::optional<QRectF> rect = windowListRect(region);
    if (!rect)
        return [] { return std::optional<CaptureApp>(); };
    return
        [sources = m_sources, match, rect = *rect, screens = screens()] { return ((*sources).*match)(rect, screens); };
}

CaptureAppQuery CaptureAppLookup::areaQuery(const CaptureRegion &region) const
{
    return query(region, &Sources::forArea);
}

CaptureAppQuery CaptureAppLookup::screenQuery(const CaptureRegion &region) const
{
    return query(region, &Sources::forScreen);
}

std::optional<CaptureApp> CaptureAppLookup::appForArea(const CaptureRegion &region)
{
    return areaQuery(region)();
}

std::optional<CaptureApp> CaptureAppLookup::appForScreen(const CaptureRegion &region)
{
    return screenQuery(region)();
}

std::optional<CaptureApp> CaptureAppLookup::appForWindow(quint32 windowID)
{
    if (!m_sources->windows)
        return std::nullopt;
    for (const WindowInfo &w : m_sources->windows->windows()) {
        if (w.id == windowID)
            return m_sources->app(w);
    }
    return std::nullopt;
}
