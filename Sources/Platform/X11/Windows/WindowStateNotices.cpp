/*
 * Swallows property notices for two window state atoms when the predicate picks their window. The
 * constructor looks up the atoms before installing the filter, which then sees the application's
 * native events; answering true stops an event there, and false lets it through.
 */
#include "Platform/X11/Windows/WindowStateNotices.h"

#include "Platform/X11/QtConnection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

WindowStateNotices::WindowStateNotices(std::function<bool(quint32)> quiet, QObject *parent)
    : QObject(parent), m_quiet(std::move(quiet))
{
    if (!QtConnection::connection() || !m_quiet)
        return;
    const QList<quint32> atoms = QtConnection::atoms({ "WM_STATE", "_NET_WM_STATE" });
    m_wmState = atoms.value(0);
    m_netWmState = atoms.value(1);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
}

WindowStateNotices::~WindowStateNotices()
{
    // The application object may already be gone, and the filter list with it.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowStateNotices::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client: 156 (28 + 128) still counts as
    // PropertyNotify, 28.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    const bool stateProperty
        = (m_wmState && property->atom == m_wmState) || (m_netWmState && property->atom == m_netWmState);
    return stateProperty && m_quiet(property->window);
}
