#pragma once

#include "Platform/Screens/ScreenDescription.h"

#include <optional>

class QScreen;

// The connected screens, read afresh at every call (GUI thread): Qt's screens, with their device-pixel
// rectangles from RandR where the platform is X11.
namespace ScreenList {

QList<ScreenDescription> current();
std::optional<ScreenDescription> find(quint32 displayID);
// Qt's screen with that identifier, or none.
QScreen *qtScreen(quint32 displayID);

} // namespace ScreenList
