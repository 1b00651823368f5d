#include "Platform/X11/Capture/XDamageChangeWatch.h"

#include "Platform/X11/XcbConnection.h"

#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace {

// The pointer image is at most this far from its hotspot on any common theme.
constexpr int pointerReach = 128;

} // namespace

std::unique_ptr<XDamageChangeWatch> XDamageChangeWatch::create(
    const QByteArray &displayName, std::chrono::milliseconds assumeChangeAfter)
{
    std::shared_ptr<XcbConnection> connection = XcbConnection::open(displayName);
    if (!connection)
        return nullptr;
    xcb_connection_t *c = connection->get();
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!damage || !damage->present || !fixes || !fixes->present)
        return nullptr;
    // Both extensions refuse requests from a client that has not said which version it speaks.
    XcbReply<xcb_damage_query_version_reply_t> damageVersion(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    XcbReply<xcb_xfixes_query_version_reply_t> fixesVersion(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (!damageVersion || !fixesVersion || fixesVersion->major_version < 2)
        return nullptr;

    std::unique_ptr<XDamageChangeWatch> watch(new XDamageChangeWatch(std::move(connection), assumeChangeAfter));
    watch->m_damage = xcb_generate_id(c);
    watch->m_damageEvent = damage->first_event;
    watch->m_fixesEvent = fixes->first_event;
    // A bounding box is enough: a box that overlaps the area costs one grab that was not needed,
    // while raw rectangles would flood the connection whenever the screen is busy.
    xcb_void_cookie_t created = xcb_damage_create_checked(
        c, watch->m_damage, watch->m_connection->root(), XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
    if (XcbReply<xcb_generic_error_t> error(xcb_request_check(c, created)); error)
        return nullptr;
    xcb_xfixes_select_cursor_input(c, watch->m_connection->root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    xcb_flush(c);
    return watch;
}

XDamageChangeWatch::XDamageChangeWatch(
    std::shared_ptr<XcbConnection> connection, std::chrono::milliseconds assumeChangeAfter)
    : m_connection(std::move(connection)), m_assumeChangeAfter(assumeChangeAfter)
{ }

XDamageChangeWatch::~XDamageChangeWatch()
{
    if (m_damage && !m_connection->hasError()) {
        xcb_damage_destroy(m_connection->get(), m_damage);
        xcb_flush(m_connection->get());
    }
}

bool XDamageChangeWatch::changedSince(const QRect &area, bool withCursor)
{
    xcb_connection_t *c = m_connection->get();
    if (m_connection->hasError())
        return true;
    const auto now = std::chrono::steady_clock::now();
    bool changed = m_first || now - m_lastChange >= m_assumeChangeAfter;
    bool cursorChanged = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            const QRect damaged(notify->geometry.x + notify->area.x, notify->geometry.y + notify->area.y,
                notify->area.width, notify->area.height);
            changed = changed || damaged.intersects(area);
        } else if (type == m_fixesEvent + XCB_XFIXES_CURSOR_NOTIFY) {
            cursorChanged = true;
        }
        free(event);
    }

    if (withCursor) {
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection->root()), nullptr));
        if (!pointer)
            return true;
        const QPoint position(pointer->root_x, pointer->root_y);
        const QRect reach = area.adjusted(-pointerReach, -pointerReach, pointerReach, pointerReach);
        const bool near = reach.contains(position) || (m_pointer && reach.contains(*m_pointer));
        if (near && (cursorChanged || position != m_pointer))
            changed = true;
        m_pointer = position;
    }

    // Cleared at every call, so that damage far from the area does not grow one box that covers it.
    // Anything drawn from here on is reported again; anything drawn before is in the grab that follows
    // a change, or was drawn outside the area.
    xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
    xcb_flush(c);
    if (changed) {
        m_lastChange = now;
        m_first = false;
    }
    return changed;
}
