#pragma once

#include "FramewrightCore/Settings/RecordingOptions.h"

#include <QSize>
#include <QSizeF>

#include <optional>

// The pixel size of a recorded movie and of a GIF made from it.
namespace RecordingOutputSize {

// The movie size of an area of the given points: at the display's scale unless retinaAt1x, the
// shorter side capped by `largest`, each side even and at least 2. None for a size or scale that is
// not finite, or a side beyond what a frame can hold.
std::optional<QSize> video(QSizeF points, double scale, bool retinaAt1x, LargestSize largest);

// A GIF is never wider than its movie, keeps its aspect and need not have even sides.
QSize gif(QSize movie, std::optional<int> width);

} // namespace RecordingOutputSize
