/*
 * Asks the X screen-saver extension how long ago the last input was and waits for the answer; a
 * missing connection or failed query gives nothing, not zero.
 */
#include "Platform/X11/Desktop/UserPresence.h"

#include "Platform/X11/XcbConnection.h"

#include <xcb/screensaver.h>

#include <cstdlib>

namespace UserPresence {

std::optional<double> idleSeconds(const std::shared_ptr<XcbConnection> &display)
{
    if (!display || !display->get())
        return std::nullopt;
    xcb_connection_t *connection = display->get();
    const xcb_screensaver_query_info_cookie_t cookie = xcb_screensaver_query_info(connection, display->root());
    xcb_generic_error_t *error = nullptr;
    xcb_screensaver_query_info_reply_t *reply = xcb_screensaver_query_info_reply(connection, cookie, &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    // Dividing by a double keeps the fraction: 2500 ms becomes 2.5.
    const double seconds = reply->ms_since_user_input / 1000.0;
    std::free(reply);
    return seconds;
}

} // namespace UserPresence
