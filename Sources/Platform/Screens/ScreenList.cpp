#include "Platform/Screens/ScreenList.h"

#include "Platform/Screens/DisplayIdentifier.h"
#include "Platform/X11/Screens/RandrMonitors.h"

#include <QGuiApplication>
#include <QMutex>
#include <QScreen>

namespace ScreenList {

namespace {

QList<RandrMonitor> monitorsOfQtConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t *c = x11->connection();
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!it.rem)
        return {};
    return randrMonitors(c, it.data->root);
}

} // namespace

QList<ScreenDescription> current()
{
    if (!qGuiApp)
        return {};
    QList<ScreenInput> inputs;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens()) {
        ScreenInput in;
        in.name = screen->name();
        in.geometry = screen->geometry();
        in.devicePixelRatio = screen->devicePixelRatio();
        in.primary = (screen == primary);
        inputs.append(in);
    }

    // Asking RandR is a round trip to the X server, and a busy server answers late: the monitors are
    // asked again only when Qt's screens changed, which Qt learns from the same RandR notices.
    static QMutex mutex;
    static QList<ScreenInput> keptInputs;
    static QList<ScreenDescription> kept;
    static bool isKept = false;
    QMutexLocker locker(&mutex);
    // Both lists are Qt's side alone: neither holds RandR's rectangles yet.
    if (isKept && keptInputs == inputs)
        return kept;

    const QList<RandrMonitor> monitors = monitorsOfQtConnection();
    QList<ScreenInput> described = inputs;
    bool allMatched = true;
    for (ScreenInput &in : described) {
        for (const RandrMonitor &m : monitors) {
            // The corner is the same in both spaces; the size tells monitors of one name apart.
            if (m.name == in.name && m.nativeGeometry.topLeft() == in.geometry.topLeft()) {
                in.nativeGeometry = m.nativeGeometry;
                break;
            }
        }
        allMatched = allMatched && !in.nativeGeometry.isEmpty();
    }
    const QList<ScreenDescription> screens = describeScreens(described);
    // A screen RandR did not report yet (Qt and the server can be a notice apart) is asked about again.
    isKept = allMatched || monitors.isEmpty();
    keptInputs = inputs;
    kept = screens;
    return screens;
}

QList<DisplayGeometry> displayGeometries()
{
    QList<DisplayGeometry> result;
    for (const ScreenDescription &d : current())
        result.append(DisplayGeometry(d.displayID, d.frame, d.scale));
    return result;
}

std::optional<ScreenDescription> find(quint32 displayID)
{
    for (const ScreenDescription &d : current()) {
        if (d.displayID == displayID)
            return d;
    }
    return std::nullopt;
}

QScreen *qtScreen(quint32 displayID)
{
    if (!qGuiApp)
        return nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (displayIdentifier(screen->name()) == displayID)
            return screen;
    }
    return nullptr;
}

} // namespace ScreenList
