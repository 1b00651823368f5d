#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>

struct xcb_connection_t;

// Qt's own connection to the X server, where the platform is X11, for the few requests that Qt does
// not make itself. Everything answers "nothing" when the application does not run on X11 (offscreen
// tests). Work that must not interleave with Qt's event handling uses an XcbConnection of its own.
namespace QtConnection {

// Qt's XCB connection, or null.
xcb_connection_t *connection();
// Whether Qt runs on X11 at all.
bool isX11();
// Sends what Qt has queued (a window shown or hidden) to the server now.
void flush();

// A request whose answer tells that the server has handled everything sent before it (a window's
// contents put from shared memory, say); 0 without a connection. Sent at once.
quint32 sendFence();
// Whether the server has answered the fence, without waiting for it; a fence of 0 has passed.
bool fencePassed(quint32 fence);
// Forgets a fence that nobody will ask after again.
void dropFence(quint32 fence);

// The root window of the default screen; 0 without a connection.
quint32 rootWindow();
// Adds events to those our client hears from a window (any window, ours or another client's). The
// mask is only ever widened: Qt keeps its own interests on the windows it watches.
void widenEventMask(quint32 window, quint32 mask);

// Interns the atoms in one round trip; the result has one entry per name, 0 for a failure.
QList<quint32> atoms(std::initializer_list<const char *> names);
quint32 atom(const char *name);
// The name of an atom; empty for a failure.
QByteArray atomName(quint32 atom);

// Reads a property of 32-bit items (ATOM, CARDINAL, WINDOW) of that type; empty when it is missing.
QList<quint32> cardinalProperty(quint32 window, quint32 property, quint32 type);

} // namespace QtConnection
