#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

// A connection of our own to the X server, separate from Qt's, so that grabs and window-list reads can
// run from any thread and never interleave with Qt's event handling. xcb is thread-safe; the atom cache
// is guarded. Every read returns nothing once the server has gone, so nothing waits on a dead server.
class XcbConnection
{
public:
    // Opens the display named by `displayName` (DISPLAY when empty); nothing when it cannot be reached.
    static std::shared_ptr<XcbConnection> open(const QByteArray &displayName = {});

    ~XcbConnection();
    XcbConnection(const XcbConnection &) = delete;
    XcbConnection &operator=(const XcbConnection &) = delete;

    xcb_connection_t *get() const { return m_connection; }
    const xcb_screen_t *screen() const { return m_screen; }
    int screenNumber() const { return m_screenNumber; }
    xcb_window_t root() const { return m_screen->root; }
    bool hasError() const;

    // Interned atom and atom name, both cached; XCB_ATOM_NONE or empty when the server does not answer.
    xcb_atom_t atom(const char *name);
    QByteArray atomName(xcb_atom_t atom);

    // The visual with this id on our screen, and its depth.
    const xcb_visualtype_t *visual(xcb_visualid_t id, uint8_t *depth = nullptr) const;
    // Bits per pixel of images of that depth, 0 when the server lists no such format.
    int bitsPerPixel(uint8_t depth) const;
    bool imageIsLsbFirst() const;

    // Whether a compositing manager owns _NET_WM_CM_S<screen>.
    bool compositorRunning();

private:
    XcbConnection(xcb_connection_t *connection, int screenNumber);

    xcb_connection_t *m_connection = nullptr;
    const xcb_screen_t *m_screen = nullptr;
    int m_screenNumber = 0;
    QMutex m_atomLock;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_atomNames;
};

// Owning holder of an xcb reply (malloc'ed by xcb).
template<typename T> struct XcbReplyDeleter
{
    void operator()(T *reply) const { free(reply); }
};
template<typename T> using XcbReply = std::unique_ptr<T, XcbReplyDeleter<T>>;

namespace XcbProperty {
// The 32-bit values of a property of format 32 (CARDINAL, ATOM, WINDOW…); empty when absent.
std::vector<uint32_t> cardinals(xcb_connection_t *c, xcb_get_property_cookie_t cookie);
// The bytes of a property of format 8; nothing when absent.
std::optional<QByteArray> bytes(xcb_connection_t *c, xcb_get_property_cookie_t cookie);
// Sends a request for a whole property (any type).
xcb_get_property_cookie_t request(
    xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY);
} // namespace XcbProperty
