#pragma once

#include "FramewrightCore/Settings/OptionTable.h"

#include <optional>

// The options of recordings. The recording settings form and the record bar give them their words.

// Chosen in the record bar for one recording; not stored.
enum class RecordingFormat { video, gif };
enum class ClickStyle { outline, filled };
enum class KeystrokeLook { light, dark };
// Where the keystroke labels sit within the recorded area.
enum class KeystrokePosition { topLeft, topCentre, topRight, bottomLeft, bottomCentre, bottomRight };
// shortcutsOnly shows only keys pressed with a shortcut modifier; allKeys shows everything typed.
enum class KeystrokeKeys { shortcutsOnly, allKeys };
// The upper limit, in pixels, of the shorter side of a movie; original sets none.
enum class LargestSize { original, p2160, p1440, p1080, p720, p480 };
enum class AudioTracks { one, separate };
enum class CameraShape { circle, roundedSquare };
enum class CameraSize { small, medium, large };

template<> struct OptionTable<RecordingFormat>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<RecordingFormat, Raw>, 2> entries { { { RecordingFormat::video, "video" },
        { RecordingFormat::gif, "gif" } } };
};

template<> struct OptionTable<ClickStyle>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<ClickStyle, Raw>, 2> entries { { { ClickStyle::outline, "outline" },
        { ClickStyle::filled, "filled" } } };
};

template<> struct OptionTable<KeystrokeLook>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<KeystrokeLook, Raw>, 2> entries { { { KeystrokeLook::light, "light" },
        { KeystrokeLook::dark, "dark" } } };
};

template<> struct OptionTable<KeystrokePosition>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<KeystrokePosition, Raw>, 6> entries {
        { { KeystrokePosition::topLeft, "topLeft" }, { KeystrokePosition::topCentre, "topCentre" },
            { KeystrokePosition::topRight, "topRight" }, { KeystrokePosition::bottomLeft, "bottomLeft" },
            { KeystrokePosition::bottomCentre, "bottomCentre" }, { KeystrokePosition::bottomRight, "bottomRight" } }
    };
};

template<> struct OptionTable<KeystrokeKeys>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<KeystrokeKeys, Raw>, 2> entries {
        { { KeystrokeKeys::shortcutsOnly, "shortcutsOnly" }, { KeystrokeKeys::allKeys, "allKeys" } }
    };
};

template<> struct OptionTable<LargestSize>
{
    using Raw = qint64;
    static constexpr std::array<std::pair<LargestSize, Raw>, 6> entries { { { LargestSize::original, 0 },
        { LargestSize::p2160, 2160 }, { LargestSize::p1440, 1440 }, { LargestSize::p1080, 1080 },
        { LargestSize::p720, 720 }, { LargestSize::p480, 480 } } };
};

template<> struct OptionTable<AudioTracks>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<AudioTracks, Raw>, 2> entries { { { AudioTracks::one, "one" },
        { AudioTracks::separate, "separate" } } };
};

template<> struct OptionTable<CameraShape>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<CameraShape, Raw>, 2> entries { { { CameraShape::circle, "circle" },
        { CameraShape::roundedSquare, "roundedSquare" } } };
};

template<> struct OptionTable<CameraSize>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<CameraSize, Raw>, 3> entries { { { CameraSize::small, "small" },
        { CameraSize::medium, "medium" }, { CameraSize::large, "large" } } };
};

namespace LargestSizes {

// The cap on the shorter side in pixels; none for original.
std::optional<int> cap(LargestSize size);

} // namespace LargestSizes

namespace CameraSizes {

// The side of the camera bubble in points.
double side(CameraSize size);

} // namespace CameraSizes
