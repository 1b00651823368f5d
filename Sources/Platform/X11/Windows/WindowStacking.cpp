#include "Platform/X11/Windows/WindowStacking.h"

#include "Platform/X11/QtConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace WindowStacking {

std::optional<quint32> topLevel(quint32 window)
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c || window == 0)
        return std::nullopt;
    const xcb_window_t root = QtConnection::rootWindow();
    xcb_window_t current = window;
    // A window manager nests a client a few levels deep at most; the bound only guards a loop.
    for (int depth = 0; depth < 32; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (!tree)
            return std::nullopt;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return current;
        current = parent;
    }
    return std::nullopt;
}

bool placeBelow(quint32 window, quint32 other)
{
    xcb_connection_t *c = QtConnection::connection();
    const std::optional<quint32> sibling = topLevel(other);
    if (!c || window == 0 || !sibling || *sibling == window)
        return false;
    // In the order of their mask bits.
    const uint32_t values[] = { *sibling, XCB_STACK_MODE_BELOW };
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    QtConnection::flush();
    return true;
}

bool restack(quint32 window, std::optional<quint32> below)
{
    xcb_connection_t *c = QtConnection::connection();
    const xcb_atom_t restackAtom = QtConnection::atom("_NET_RESTACK_WINDOW");
    if (!c || !restackAtom || window == 0)
        return false;
    // A pager's request (source 2): a window manager honours it without weighing it against the
    // user's last input, as it does an application's.
    constexpr quint32 sourcePager = 2;
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = restackAtom;
    event.data.data32[0] = sourcePager;
    event.data.data32[1] = below.value_or(XCB_WINDOW_NONE);
    event.data.data32[2] = below ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE;
    xcb_send_event(c, 0, QtConnection::rootWindow(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    QtConnection::flush();
    return true;
}

} // namespace WindowStacking
