/*
 * Lists the monitors of one root window with their names and rectangles, over whatever connection
 * the caller passes in. It works in two passes: the first copies the geometry and sends a name
 * request per monitor, the second collects the names in the same order.
 */
#include "Platform/X11/Screens/RandrMonitors.h"

#include "Platform/X11/XcbConnection.h"

#include <xcb/randr.h>

QList<RandrMonitor> randrMonitors(xcb_connection_t *connection, xcb_window_t root)
{
    QList<RandrMonitor> result;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!ext || !ext->present)
        return result;
    // The last argument asks for active monitors only. A server too old for this request answers
    // with an error, which leaves the reply null.
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!reply)
        return result;

    std::vector<xcb_get_atom_name_cookie_t> nameCookies;
    std::vector<RandrMonitor> monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        RandrMonitor m;
        m.nativeGeometry = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        m.primary = it.data->primary != 0;
        monitors.push_back(m);
        nameCookies.push_back(xcb_get_atom_name(connection, it.data->name));
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(connection, nameCookies[i], nullptr));
        // A monitor whose name cannot be read is still listed, with an empty name.
        if (name) {
            monitors[i].name
                = QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        }
        result.append(monitors[i]);
    }
    return result;
}
