#include "FramewrightCore/Recording/FrameGrid.h"

#include <algorithm>
#include <limits>

namespace {

__extension__ typedef __int128 Int128;

// value × fps ÷ timescale, rounded to nearest with halves away from zero; none beyond 64 bits.
std::optional<qint64> slotIndex(MediaTime time, int fps)
{
    const Int128 numerator = Int128(time.value()) * fps;
    const Int128 denominator = time.timescale();
    Int128 index = numerator / denominator;
    const Int128 rest = numerator % denominator;
    if (2 * (rest < 0 ? -rest : rest) >= denominator)
        index += numerator < 0 ? -1 : 1;
    if (index < std::numeric_limits<qint64>::min() || index > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(index);
}

} // namespace

FrameGrid::FrameGrid(int fps) : m_fps(std::max(fps, 1))
{ }

std::optional<MediaTime> FrameGrid::time(MediaTime time)
{
    if (!time.isValid())
        return std::nullopt;
    const auto index = slotIndex(time, m_fps);
    if (!index || (m_lastIndex && *m_lastIndex >= *index))
        return std::nullopt;
    m_lastIndex = index;
    return MediaTime(*index, m_fps);
}
