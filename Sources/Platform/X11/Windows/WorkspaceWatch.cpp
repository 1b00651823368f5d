/*
 * Turns changes of the root window's _NET_CURRENT_DESKTOP property into the workspaceChanged()
 * signal. The constructor stores the root and the atom before it installs the filter that compares
 * events with them.
 */
#include "Platform/X11/Windows/WorkspaceWatch.h"

#include "Platform/X11/QtConnection.h"

#include <QCoreApplication>

#include <cstdlib>

#include <xcb/xcb.h>

WorkspaceWatch::WorkspaceWatch(QObject *parent) : QObject(parent)
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c)
        return;
    m_root = QtConnection::rootWindow();
    m_currentDesktop = QtConnection::atom("_NET_CURRENT_DESKTOP");
    // The server reports property changes only to clients that selected them on that window.
    QtConnection::widenEventMask(m_root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WorkspaceWatch::~WorkspaceWatch()
{
    // A nonzero m_root also tells that the constructor got as far as installing the filter.
    if (m_root && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WorkspaceWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_currentDesktop)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (property->window == m_root && property->atom == m_currentDesktop)
        Q_EMIT workspaceChanged();
    // The event is only observed, so Qt still handles it.
    return false;
}
