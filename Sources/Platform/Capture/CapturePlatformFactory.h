#pragma once

#include <memory>

class CapturePlatform;
class XcbConnection;

// Chooses the display system's backend once, at start. X11 is the only one there is; without an X
// server its every grab fails and its lists are empty, as the program expects.
namespace CapturePlatformFactory {

// `display`: a connection to share with the composition root's other readers of the display; the
// backend opens its own where none is given.
std::unique_ptr<CapturePlatform> forSession(std::shared_ptr<XcbConnection> display = {});

} // namespace CapturePlatformFactory
