#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

// How long the frames of a GIF file are shown, read from its blocks without decoding any picture.
namespace GifTiming {

// The raw delay of every frame in file order, in hundredths of a second, from the Graphic Control
// Extension before the frame; absent for a frame without one. Reading stops at the trailer, at the
// first byte that begins no known block and at the end of the data (a frame cut off there still
// counts). Nothing when the data is not a GIF.
std::optional<QList<std::optional<int>>> frameDelays(QByteArrayView data);

// A frame lasts its raw delay when that is above 0, else 0.1 s (what browsers show for such frames).
double frameSeconds(std::optional<int> rawDelay);

// The sum over all frames; 0 for a GIF without frames; nothing when the data is not a GIF.
std::optional<double> duration(QByteArrayView data);

} // namespace GifTiming
