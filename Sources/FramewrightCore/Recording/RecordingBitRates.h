#pragma once

#include <QSize>

// The encoder rates of a take's movie, in bits per second.
namespace RecordingBitRates {

// Pixels a second over three, never below 1.2 Mbit/s; a frame rate below 1 counts as 1.
qint64 video(QSize size, int fps);
// 96 kbit/s for mono, 128 kbit/s otherwise.
int audio(int channels);

} // namespace RecordingBitRates
