#pragma once

#include <QSizeF>
#include <QString>

// The texts of a duration and of a pixel size, shared by the library, the cards, the media viewer
// and the history tiles.
namespace LibraryFormat {

// Rounded to whole seconds (a negative or non-finite value counts as 0): "0:05", "12:34" below an
// hour, "1:02:03" from an hour on.
QString duration(double seconds);
// "1920 × 1080", each side cut toward zero.
QString pixels(const QSizeF &size);

} // namespace LibraryFormat
