#include "FramewrightCore/Settings/RecordingOptions.h"

namespace LargestSizes {

std::optional<int> cap(LargestSize size)
{
    if (size == LargestSize::original)
        return std::nullopt;
    return int(Options::rawValue(size));
}

} // namespace LargestSizes

namespace CameraSizes {

double side(CameraSize size)
{
    switch (size) {
    case CameraSize::small:
        return 96;
    case CameraSize::medium:
        return 128;
    case CameraSize::large:
        return 176;
    }
    Q_UNREACHABLE();
}

} // namespace CameraSizes
