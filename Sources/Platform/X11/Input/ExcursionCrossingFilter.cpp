#include "Platform/X11/Input/ExcursionCrossingFilter.h"

#include "Platform/X11/QtConnection.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

ExcursionCrossingFilter::ExcursionCrossingFilter()
{
    xcb_connection_t *c = QtConnection::connection();
    QCoreApplication *application = QCoreApplication::instance();
    if (!c || !application)
        return;
    // Known to xcb already: Qt asked for XInput 2 when it connected.
    if (const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c, &xcb_input_id); xinput && xinput->present)
        m_xinputOpcode = xinput->major_opcode;
    application->installNativeEventFilter(this);
    m_installed = true;
}

ExcursionCrossingFilter::~ExcursionCrossingFilter()
{
    if (QCoreApplication *application = QCoreApplication::instance(); application && m_installed)
        application->removeNativeEventFilter(this);
}

void ExcursionCrossingFilter::trip(const QPoint &away, const QPoint &back)
{
    const QMutexLocker locked(&m_lock);
    m_crossings.trip(away, back);
}

bool ExcursionCrossingFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t kind = event->response_type & 0x7f;
    quint32 window = 0;
    bool leaving = false;
    QPoint root;
    if (kind == XCB_GE_GENERIC) {
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        if (m_xinputOpcode == 0 || generic->extension != m_xinputOpcode
            || (generic->event_type != XCB_INPUT_ENTER && generic->event_type != XCB_INPUT_LEAVE))
            return false;
        const auto *crossing = reinterpret_cast<const xcb_input_enter_event_t *>(event);
        window = crossing->event;
        leaving = generic->event_type == XCB_INPUT_LEAVE;
        // 16.16 fixed point; the server puts the pointer on whole pixels.
        root = QPoint(crossing->root_x >> 16, crossing->root_y >> 16);
    } else if (kind == XCB_ENTER_NOTIFY || kind == XCB_LEAVE_NOTIFY) {
        const auto *crossing = reinterpret_cast<const xcb_enter_notify_event_t *>(event);
        window = crossing->event;
        leaving = kind == XCB_LEAVE_NOTIFY;
        root = QPoint(crossing->root_x, crossing->root_y);
    } else {
        return false;
    }
    const QMutexLocker locked(&m_lock);
    return m_crossings.drops(window, leaving, root);
}
