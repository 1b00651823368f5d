/*
 * Keeps one flag that says whether a compositor owns its selection, and updates it from events
 * instead of queries. The constructor subscribes to owner changes, installs the watch as a native
 * event filter and then reads the current owner once; from there on nativeEventFilter alone
 * changes the flag. Without XFixes the flag keeps the value of that first reading.
 */
#include "Platform/X11/Windows/CompositorWatch.h"

#include "Platform/X11/QtConnection.h"
#include "Platform/X11/XcbConnection.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

#include <xcb/xfixes.h>

CompositorWatch &CompositorWatch::instance()
{
    // A watch belongs to one application (tests make several in turn).
    static QPointer<QCoreApplication> owner;
    static std::unique_ptr<CompositorWatch> watch;
    if (!watch || owner != QCoreApplication::instance()) {
        // Destroying the old watch also takes its filter out of the application.
        watch.reset(new CompositorWatch());
        owner = QCoreApplication::instance();
    }
    return *watch;
}

CompositorWatch::CompositorWatch()
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c)
        return;
    m_selection = QtConnection::atom("_NET_WM_CM_S0");
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // Subscribing comes before the owner query below, so a change between the two still arrives as
    // an event and is not lost.
    if (m_selection && xfixes && xfixes->present) {
        // Qt has negotiated the XFixes version on this connection already.
        m_selectionNotify = quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        xcb_xfixes_select_selection_input(c, QtConnection::rootWindow(), m_selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    if (m_selection) {
        XcbReply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
        m_running = reply && reply->owner != XCB_NONE;
    }
}

bool CompositorWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_selectionNotify || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client and is not part of the type.
    if ((event->response_type & 0x7f) != m_selectionNotify)
        return false;
    const auto *notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    // The notices for a destroyed owner window or a closed client have other subtypes, so both
    // clear the flag.
    if (notice->selection == m_selection)
        m_running = notice->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notice->owner != XCB_NONE;
    // The event is never consumed, so Qt and other filters still see it.
    return false;
}
