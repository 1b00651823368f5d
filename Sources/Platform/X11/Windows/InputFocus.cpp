/*
 * Reads and sets the X server's input focus and holds or releases the pointer, over the connection
 * QtConnection hands out and with no state kept between calls. Each function fetches that
 * connection first and gives up when there is none. Apart from ungrabPointer(), each then waits
 * for the server, so its request has been carried out or refused by the time it returns.
 */
#include "Platform/X11/Windows/InputFocus.h"

#include "Platform/X11/QtConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace InputFocus {

std::optional<quint32> current()
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c)
        return std::nullopt;
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    // These are the values 0 and 1, which are no real window ids.
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    return quint32(focus);
}

void give(quint32 window)
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c)
        return;
    // Checked, so that a window gone meanwhile costs an ignored error instead of a logged one.
    const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT,
        window ? xcb_window_t(window) : xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT), XCB_CURRENT_TIME);
    // The check waits until the server has handled the request and gives null on success, so no
    // separate flush is needed.
    if (xcb_generic_error_t *error = xcb_request_check(c, cookie))
        std::free(error);
}

bool grabPointer(quint32 window)
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c || !window)
        return false;
    const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION
        | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(c,
        xcb_grab_pointer(
            c, 1, window, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    // A reply alone is no grant: its status also tells of a pointer another client has grabbed or
    // a window that is not viewable.
    const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return granted;
}

void ungrabPointer()
{
    if (xcb_connection_t *c = QtConnection::connection()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        // Nothing here waits for a reply, so without the flush the request could stay buffered and
        // the pointer grabbed.
        xcb_flush(c);
    }
}

bool anyButtonPressed()
{
    xcb_connection_t *c = QtConnection::connection();
    const quint32 root = QtConnection::rootWindow();
    if (!c || !root)
        return false;
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!reply)
        return false;
    // The mask also carries modifier keys: Shift with button 1 reads 0x0101, of which 0x0100
    // remains. Wheel buttons 4 and 5 do not count.
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool pressed = reply->mask & buttons;
    std::free(reply);
    return pressed;
}

} // namespace InputFocus
