#pragma once

// Qt's own connection to the X server, where the platform is X11.
namespace QtConnection {

// Sends what Qt has queued (a window shown or hidden) to the server now.
void flush();
// Whether Qt runs on X11 at all.
bool isX11();

} // namespace QtConnection
