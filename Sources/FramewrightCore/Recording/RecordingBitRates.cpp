/*
 * Derives bit rates in integers: 1920 × 1080 at 30 fps gives 62,208,000 / 3 = 20,736,000 bit/s for
 * video.
 */
#include "FramewrightCore/Recording/RecordingBitRates.h"

#include <algorithm>

namespace RecordingBitRates {

qint64 video(QSize size, int fps)
{
    const qint64 pixels = qint64(std::max(size.width(), 0)) * qint64(std::max(size.height(), 0)) * std::max(fps, 1);
    return std::max<qint64>(pixels / 3, 1'200'000);
}

int audio(int channels)
{
    return channels == 1 ? 96'000 : 128'000;
}

} // namespace RecordingBitRates
