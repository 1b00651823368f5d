/*
 * Turns raw X events into two signals: a press outside the program's windows, and a change of
 * current desktop. start() selects events on the root window and installs the object as a native
 * event filter; from then on nativeEventFilter() sorts what arrives and asks the server where the
 * pointer is before it reports a press. stop() undoes the filter and the raw selection, and the
 * destructor calls it. m_active and m_rawSelected are separate because the desktop watch can run
 * without raw presses.
 */
#include "Platform/X11/Desktop/OutsideClickWatch.h"

#include "Platform/X11/Input/RawEvents.h"
#include "Platform/X11/QtConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The child of the root that holds a window: its frame under a reparenting window manager.
xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t window, xcb_window_t root)
{
    // Each step asks the server for the parent and waits. With client 0x20 inside frame 0x10 on
    // the root, the first pass moves to 0x10 and the second returns it. The root itself has no
    // parent, so it ends as none, as does nesting deeper than 32.
    for (int depth = 0; depth < 32 && window != XCB_WINDOW_NONE; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root)
            return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

OutsideClickWatch::OutsideClickWatch(QObject *parent) : QObject(parent)
{ }

OutsideClickWatch::~OutsideClickWatch()
{
    stop();
}

bool OutsideClickWatch::start()
{
    // A second call must not install the filter again; it repeats the first call's answer.
    if (m_active)
        return m_rawSelected;
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    // The atom outlives stop(), so a restart saves the round trip. If interning fails it stays 0,
    // which the filter checks for.
    if (!m_currentDesktopAtom) {
        static const char name[] = "_NET_CURRENT_DESKTOP";
        if (auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr)) {
            m_currentDesktopAtom = reply->atom;
            std::free(reply);
        }
    }
    QtConnection::widenEventMask(m_root, XCB_EVENT_MASK_PROPERTY_CHANGE);

    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (xinput && xinput->present) {
        m_xinputOpcode = xinput->major_opcode;
        selectRawPresses(true);
    }
    // XCB only buffers requests; without the flush the selection could wait for some later call to
    // send it.
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_active = true;
    return m_rawSelected;
}

void OutsideClickWatch::stop()
{
    if (!m_active)
        return;
    m_active = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // Reads the flag, not the opcode, so a selection never made is not withdrawn.
    if (m_rawSelected)
        selectRawPresses(false);
    if (xcb_connection_t *c = connection())
        xcb_flush(c);
}

void OutsideClickWatch::selectRawPresses(bool on)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    selectRawEvents(c, m_root, on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0);
    m_rawSelected = on;
}

bool OutsideClickWatch::pointerOverOwnWindow() const
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, m_root), nullptr);
    if (!pointer)
        return false;
    // The child of the root under the pointer, often a window manager's frame, hence the
    // comparison with topLevelOf() below rather than with winId() directly.
    const xcb_window_t under = pointer->child;
    std::free(pointer);
    if (under == XCB_WINDOW_NONE)
        return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        // handle() is tested first because winId() would create a native window for a QWindow that
        // has none yet.
        if (window->isVisible() && window->handle() && topLevelOf(c, xcb_window_t(window->winId()), m_root) == under)
            return true;
    }
    return false;
}

bool OutsideClickWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_active || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing
    // types.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (property->window == m_root && property->atom == m_currentDesktopAtom && m_currentDesktopAtom)
            Q_EMIT desktopChanged();
        return false;
    }
    if (type == XCB_GE_GENERIC && m_rawSelected) {
        auto *generic = reinterpret_cast<xcb_ge_generic_event_t *>(event);
        // Extensions share the generic event type, so the opcode must match before event_type
        // means anything.
        if (generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            return false;
        auto *raw = reinterpret_cast<xcb_input_raw_button_press_event_t *>(event);
        // Buttons 4 to 7 are the wheel.
        if (raw->detail >= 4 && raw->detail <= 7)
            return false;
        if (!pointerOverOwnWindow())
            Q_EMIT pressedOutside();
    }
    // False on every path: the filter only observes, and Qt still handles the event.
    return false;
}
