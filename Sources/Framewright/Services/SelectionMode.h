#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

// What an area selection is for. The raw values are stable.
enum class SelectionMode { capture = 0, text = 1, pin = 2, timer = 3, record = 4, scroll = 5 };

namespace SelectionModes {

// Only captures, text captures and pins take the area from the stills shown by the overlay.
bool freezes(SelectionMode mode);
// Object snapping exists, and the area is taken as soon as the mouse is released.
bool snaps(SelectionMode mode);
// The source a capture of this mode enters the library with when its flow names none.
LibraryCaptureSource defaultSource(SelectionMode mode);

} // namespace SelectionModes
