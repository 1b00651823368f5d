#pragma once

#include <QImage>
#include <QSize>

// A grab made into the picture a capture keeps.
namespace GrabbedImage {

// The grab at the size the caller expects: device pixels and points rarely disagree, but where a
// screen's size does not divide by its ratio the grab is resampled to the computed size.
QImage atSize(const QImage &image, const QSize &pixels);

// The grab at that size in memory of its own. A grab may wrap the grabber's shared memory, and a
// capture lives on for seconds in its delivery, its quick-access card and the clipboard: were it to
// keep that memory, the next grab would have to attach a fresh segment, and the X server would fault
// in its pages (33 MB at 4K) while every request of the GUI thread waits behind it.
QImage owned(const QImage &grab, const QSize &pixels);

} // namespace GrabbedImage
