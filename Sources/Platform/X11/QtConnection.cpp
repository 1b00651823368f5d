#include "Platform/X11/QtConnection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace QtConnection {

namespace {
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
} // namespace

void flush()
{
    if (xcb_connection_t *c = connection())
        xcb_flush(c);
}

bool isX11()
{
    return connection() != nullptr;
}

} // namespace QtConnection
