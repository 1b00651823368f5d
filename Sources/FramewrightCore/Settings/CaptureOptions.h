#pragma once

#include "FramewrightCore/Settings/OptionTable.h"

#include <optional>

// The options of the still-capture settings, each stored under its raw value. The panes that show
// them give them their words.

enum class QuickAccessEdge { left, right };
enum class QuickAccessSize { smallest, small, medium, large, largest };
enum class QuickAccessCloseAction { close, saveAndClose };
enum class SaveButtonBehavior { exportFolder, ask };
enum class WindowBackground { wallpaper, transparent };
enum class WindowPadding { none, small, medium, large };
enum class WallpaperChoice { desktop, picture, color };
enum class CaptureKind { screenshot, recording };

template<> struct OptionTable<QuickAccessEdge>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<QuickAccessEdge, Raw>, 2> entries { { { QuickAccessEdge::left, "left" },
        { QuickAccessEdge::right, "right" } } };
};

template<> struct OptionTable<QuickAccessSize>
{
    using Raw = qint64;
    static constexpr std::array<std::pair<QuickAccessSize, Raw>, 5> entries { { { QuickAccessSize::smallest, 0 },
        { QuickAccessSize::small, 1 }, { QuickAccessSize::medium, 2 }, { QuickAccessSize::large, 3 },
        { QuickAccessSize::largest, 4 } } };
};

template<> struct OptionTable<QuickAccessCloseAction>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<QuickAccessCloseAction, Raw>, 2> entries {
        { { QuickAccessCloseAction::close, "close" }, { QuickAccessCloseAction::saveAndClose, "saveAndClose" } }
    };
};

template<> struct OptionTable<SaveButtonBehavior>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<SaveButtonBehavior, Raw>, 2> entries {
        { { SaveButtonBehavior::exportFolder, "exportFolder" }, { SaveButtonBehavior::ask, "ask" } }
    };
};

template<> struct OptionTable<WindowBackground>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<WindowBackground, Raw>, 2> entries {
        { { WindowBackground::wallpaper, "wallpaper" }, { WindowBackground::transparent, "transparent" } }
    };
};

template<> struct OptionTable<WindowPadding>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<WindowPadding, Raw>, 4> entries { { { WindowPadding::none, "none" },
        { WindowPadding::small, "small" }, { WindowPadding::medium, "medium" }, { WindowPadding::large, "large" } } };
};

template<> struct OptionTable<WallpaperChoice>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<WallpaperChoice, Raw>, 3> entries { { { WallpaperChoice::desktop, "desktop" },
        { WallpaperChoice::picture, "picture" }, { WallpaperChoice::color, "color" } } };
};

template<> struct OptionTable<CaptureKind>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<CaptureKind, Raw>, 2> entries { { { CaptureKind::screenshot, "screenshot" },
        { CaptureKind::recording, "recording" } } };
};

namespace QuickAccessSizes {

// Card sides in points; the height keeps the cards at 1.4 : 1.
int cardWidth(QuickAccessSize size);
int cardHeight(QuickAccessSize size);

// The old three-size setting: its sizes became the three larger of the five.
std::optional<QuickAccessSize> fromThreeSizes(const QString &oldSize);

} // namespace QuickAccessSizes

namespace WindowPaddings {

// The margin of backdrop around a window screenshot, in points, on every side.
int points(WindowPadding padding);

} // namespace WindowPaddings
