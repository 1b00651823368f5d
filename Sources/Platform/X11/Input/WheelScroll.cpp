#include "Platform/X11/Input/WheelScroll.h"

#include "Platform/X11/XcbConnection.h"

#include <xcb/xtest.h>

namespace {

constexpr uint8_t wheelDown = 5;

void fake(xcb_connection_t *c, uint8_t type, uint8_t detail, xcb_window_t root = XCB_NONE, int x = 0, int y = 0)
{
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
}

} // namespace

std::unique_ptr<WheelScroll> WheelScroll::open(std::shared_ptr<XcbConnection> connection)
{
    if (!connection || connection->hasError())
        return nullptr;
    const xcb_query_extension_reply_t *test = xcb_get_extension_data(connection->get(), &xcb_test_id);
    if (!test || !test->present)
        return nullptr;
    return std::unique_ptr<WheelScroll>(new WheelScroll(std::move(connection)));
}

bool WheelScroll::scrollDown(const QPoint &nativePoint, int notches)
{
    xcb_connection_t *c = m_connection->get();
    const xcb_window_t root = m_connection->root();
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    if (!pointer)
        return false;
    const QPoint back(pointer->root_x, pointer->root_y);
    if (back != nativePoint) {
        if (m_tripObserver)
            m_tripObserver(nativePoint, back);
        fake(c, XCB_MOTION_NOTIFY, 0, root, nativePoint.x(), nativePoint.y());
    }
    for (int i = 0; i < notches; ++i) {
        fake(c, XCB_BUTTON_PRESS, wheelDown);
        fake(c, XCB_BUTTON_RELEASE, wheelDown);
    }
    if (back != nativePoint)
        fake(c, XCB_MOTION_NOTIFY, 0, root, back.x(), back.y());
    // A round trip: the server has taken every event (or gone) when it answers.
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return bool(sync) && !m_connection->hasError();
}
