#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <initializer_list>

// The application's own X connection (the one Qt opened), for the few requests that Qt does not
// make itself. Internal to the platform layer: nothing above it sees XCB types.
namespace X11Connection {

// Qt's XCB connection, or null when the application does not run on X11 (offscreen tests).
xcb_connection_t *connection();

// The root window of the default screen; 0 without a connection.
xcb_window_t rootWindow();

// Interns the atoms in one round trip; the result has one entry per name, 0 for a failure.
QList<xcb_atom_t> atoms(std::initializer_list<const char *> names);
xcb_atom_t atom(const char *name);

// The name of an atom; empty for a failure.
QByteArray atomName(xcb_atom_t atom);

// Reads a property of 32-bit items (ATOM, CARDINAL, WINDOW); empty when it is missing.
QList<quint32> cardinalProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

} // namespace X11Connection
