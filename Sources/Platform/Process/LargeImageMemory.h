#pragma once

#include <QImage>

#include <chrono>
#include <cstddef>

// Pictures of a screen's size in memory of their own, for grabs that outlive the grabber's buffer.
//
// Fresh memory costs a fault per 4 KB page when it is first written: 8,000 faults for a 4K picture,
// a tenth of a second under a hypervisor that backs a guest's memory lazily. So the memory is mapped
// in 2 MB pages where the kernel allows it (transparent huge pages on request, the usual setting),
// and the memory of a picture that is let go soon after a copy is kept for the next one: in a run of
// captures, each grab is copied into pages the last ones touched. releaseKept() hands what is kept
// back to the system once the work is over; a picture let go later gives its memory back at once.
// Any thread.
namespace LargeImageMemory {

// A deep copy of the picture; a picture under 2 MB is copied the usual way.
QImage copy(const QImage &image);

// Unmaps the memory kept for the next picture.
void releaseKept();

// How long after the last copy memory let go is kept: 2 s. Tests shorten it.
void setKeptAfterCopy(std::chrono::milliseconds time);

// Bytes kept for the next picture, for tests.
std::size_t keptBytes();

} // namespace LargeImageMemory
