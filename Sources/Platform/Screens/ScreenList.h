#pragma once

#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "Platform/Screens/ScreenDescription.h"

#include <optional>

class QScreen;

// The connected screens (GUI thread): Qt's screens, with their device-pixel rectangles from RandR
// where the platform is X11. RandR is asked again whenever Qt's screens differ from the last answer.
namespace ScreenList {

QList<ScreenDescription> current();
// The same screens as the model's geometry helpers take them.
QList<DisplayGeometry> displayGeometries();
std::optional<ScreenDescription> find(quint32 displayID);
// Qt's screen with that identifier, or none.
QScreen *qtScreen(quint32 displayID);

} // namespace ScreenList
