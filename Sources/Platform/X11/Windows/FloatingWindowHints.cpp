/*
 * Asks the window manager to keep a window above or below others, on all desktops and out of the
 * taskbar and pager, and offers related queries and activation. A mapped window's state belongs to
 * the window manager, so changes go to it as messages through the root window; before mapping, the
 * properties are written directly and read by the window manager when the window appears.
 * Everything runs on Qt's connection, after the window requests Qt has already made there. The
 * functions that change something flush at the end, while the read functions wait for their
 * answers.
 */
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include "Platform/X11/QtConnection.h"
#include "Platform/X11/Windows/CompositorWatch.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

namespace FloatingWindowHints {
namespace {

constexpr quint32 allDesktops = 0xFFFFFFFF;
constexpr quint32 netWmStateAdd = 1;
constexpr quint32 sourceApplication = 1;
constexpr quint32 sourcePager = 2;

// Sends a client message about a window with the two event masks a window manager listens with on
// the root. A message has room for five values, so data must not hold more; those left out stay 0.
// Nothing is flushed here, which lets a caller send several messages together.
void sendToRoot(
    xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_atom_t type, std::initializer_list<quint32> data)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (quint32 value : data)
        event.data.data32[i++] = value;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

bool isMapped(xcb_connection_t *c, xcb_window_t window)
{
    bool mapped = false;
    const auto cookie = xcb_get_window_attributes(c, window);
    if (xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(c, cookie, nullptr)) {
        // A mapped window with an unmapped ancestor counts as mapped too, because the window
        // manager already manages it. If the query fails, the answer is unmapped.
        mapped = reply->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(reply);
    }
    return mapped;
}

// The atoms that both ways of applying the hints need. The four entries of wanted are, in order,
// sticky, skip taskbar, skip pager, and above or below.
struct HintAtoms
{
    xcb_atom_t netWmState = 0;
    QList<xcb_atom_t> wanted;
    xcb_atom_t netWmDesktop = 0;
};

std::optional<HintAtoms> hintAtoms(Stacking stacking)
{
    const QList<xcb_atom_t> a = QtConnection::atoms(
        { "_NET_WM_STATE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
            stacking == Stacking::above ? "_NET_WM_STATE_ABOVE" : "_NET_WM_STATE_BELOW", "_NET_WM_DESKTOP" });
    // One failed atom gives up the whole set, so a window never gets only some of its hints.
    if (std::find(a.begin(), a.end(), xcb_atom_t(0)) != a.end())
        return std::nullopt;
    return HintAtoms { a[0], { a[1], a[2], a[3], a[4] }, a[5] };
}

void writeUnmapped(xcb_connection_t *c, xcb_window_t id, const HintAtoms &atoms, QList<quint32> state)
{
    // The write replaces the whole property, so states already in the list are kept and only
    // missing ones are added: with modal and above present, sticky, skip taskbar and skip pager
    // are appended.
    for (xcb_atom_t atom : atoms.wanted) {
        if (!state.contains(atom))
            state.append(atom);
    }
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, id, atoms.netWmState, XCB_ATOM_ATOM, 32, uint32_t(state.size()), state.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms.netWmDesktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
}

} // namespace

void requestActivation(QWindow *window)
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c || !window)
        return;
    const xcb_atom_t activeAtom = QtConnection::atom("_NET_ACTIVE_WINDOW");
    if (!activeAtom)
        return;
    // Window managers may hold back activation that an application asks for itself, to prevent
    // focus stealing. The pager source marks the request as a direct action of the user.
    sendToRoot(c, QtConnection::rootWindow(), xcb_window_t(window->winId()), activeAtom,
        { sourcePager, XCB_CURRENT_TIME, 0, 0, 0 });
    xcb_flush(c);
}

void apply(QWindow *window, Stacking stacking)
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c || !window)
        return;
    // winId() creates the native window if there is none yet, so the properties have something to
    // be written to.
    const auto id = xcb_window_t(window->winId());
    const std::optional<HintAtoms> atoms = hintAtoms(stacking);
    if (!atoms)
        return;
    if (isMapped(c, id)) {
        const xcb_window_t root = QtConnection::rootWindow();
        const QList<xcb_atom_t> &wanted = atoms->wanted;
        // One state message carries at most two states, so the four take two messages: sticky with
        // skip taskbar, then skip pager with above or below.
        sendToRoot(c, root, id, atoms->netWmState, { netWmStateAdd, wanted[0], wanted[1], sourceApplication, 0 });
        sendToRoot(c, root, id, atoms->netWmState, { netWmStateAdd, wanted[2], wanted[3], sourceApplication, 0 });
        sendToRoot(c, root, id, atoms->netWmDesktop, { allDesktops, sourceApplication, 0, 0, 0 });
    } else {
        // Merge with what Qt (or anyone) put there already; Qt merges the same way when it maps.
        writeUnmapped(c, id, *atoms, QtConnection::cardinalProperty(id, atoms->netWmState, XCB_ATOM_ATOM));
    }
    xcb_flush(c);
}

void applyBeforeFirstMap(QWindow *window, Stacking stacking)
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c || !window)
        return;
    const std::optional<HintAtoms> atoms = hintAtoms(stacking);
    if (!atoms)
        return;
    // Starts from an empty list and checks neither the map state nor the current property, which
    // saves both round trips. Any state already written is replaced, so this suits only a window
    // that has never been mapped.
    writeUnmapped(c, xcb_window_t(window->winId()), *atoms, {});
    xcb_flush(c);
}

// Blocks the calling thread until the window manager has let go of a hidden window; false means
// that the time ran out first. The state is checked at least once, even with a timeout of 0.
bool waitUntilWithdrawn(QWindow *window, int timeoutMs)
{
    xcb_connection_t *c = QtConnection::connection();
    // The handle is tested before winId() is called, since that would create a native window just
    // to wait for it.
    if (!c || !window || !window->handle())
        return true;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t wmState = QtConnection::atom("WM_STATE");
    if (wmState == 0)
        return true;
    constexpr quint32 withdrawnState = 0;
    const xcb_window_t root = QtConnection::rootWindow();
    // Let go means both: WM_STATE gone or Withdrawn, and the window back at the root (a reparenting
    // window manager returns it there when it unmanages it, in an order of its own).
    auto isAtRoot = [&] {
        // Starting from the root makes a failed query, such as for a window already destroyed,
        // count as let go.
        xcb_window_t parent = root;
        if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr)) {
            parent = tree->parent;
            std::free(tree);
        }
        return parent == root;
    };
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        // WM_STATE is a property whose type is also WM_STATE, hence the same atom twice. Its first
        // item is the state. Waiting for the answer also sends whatever is still queued, such as
        // the request that hides the window.
        const QList<quint32> state = QtConnection::cardinalProperty(id, wmState, wmState);
        if ((state.isEmpty() || state.first() == withdrawnState) && isAtRoot())
            return true;
        if (elapsed.elapsed() >= timeoutMs)
            return false;
        QThread::usleep(500);
    }
}

bool compositorRunning()
{
    return CompositorWatch::instance().running();
}

std::optional<quint32> activeWindow()
{
    const QList<quint32> values = QtConnection::cardinalProperty(
        QtConnection::rootWindow(), QtConnection::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // Window managers write 0 when no window has the focus, which is reported like a missing
    // property.
    if (values.isEmpty() || values.first() == 0)
        return std::nullopt;
    return values.first();
}

void activate(quint32 window)
{
    xcb_connection_t *c = QtConnection::connection();
    const xcb_atom_t active = QtConnection::atom("_NET_ACTIVE_WINDOW");
    if (!c || !active || !window)
        return;
    // Sent as an application's request, unlike requestActivation, so the window manager may
    // decline it.
    sendToRoot(c, QtConnection::rootWindow(), window, active, { sourceApplication, XCB_CURRENT_TIME, 0 });
    xcb_flush(c);
}

QByteArrayList netWmState(quint32 window)
{
    QByteArrayList names;
    for (quint32 atom : QtConnection::cardinalProperty(window, QtConnection::atom("_NET_WM_STATE"), XCB_ATOM_ATOM))
        names.append(QtConnection::atomName(atom));
    return names;
}

std::optional<quint32> netWmDesktop(quint32 window)
{
    const QList<quint32> values
        = QtConnection::cardinalProperty(window, QtConnection::atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    // Desktop 0 is a real desktop, so a missing property needs its own answer. A window on all
    // desktops gives 0xFFFFFFFF.
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

} // namespace FloatingWindowHints
