#pragma once

#include "FramewrightCore/Settings/OptionTable.h"

#include <optional>

// The options of drawing on the screen while recording and of the click highlights. The drawing
// tool row, the record bar and the recording settings form give them their words.

enum class InkTool { move, pen, marker, arrow, rectangle, circle, text, step, redact, laser, spotlight };
enum class InkSize { small, medium, large };
enum class InkFadeDelay { two, three, five, ten, never };
enum class InkRedaction { solid, pixelate, blur };
// The colour of click rings and of ink; the drawing layers choose the colour values.
enum class ClickColor { ink, white, red, amber, blue };

template<> struct OptionTable<InkTool>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<InkTool, Raw>, 11> entries { { { InkTool::move, "move" },
        { InkTool::pen, "pen" }, { InkTool::marker, "marker" }, { InkTool::arrow, "arrow" },
        { InkTool::rectangle, "rectangle" }, { InkTool::circle, "circle" }, { InkTool::text, "text" },
        { InkTool::step, "step" }, { InkTool::redact, "redact" }, { InkTool::laser, "laser" },
        { InkTool::spotlight, "spotlight" } } };
};

template<> struct OptionTable<InkSize>
{
    using Raw = qint64;
    static constexpr std::array<std::pair<InkSize, Raw>, 3> entries { { { InkSize::small, 0 }, { InkSize::medium, 1 },
        { InkSize::large, 2 } } };
};

template<> struct OptionTable<InkFadeDelay>
{
    using Raw = qint64;
    static constexpr std::array<std::pair<InkFadeDelay, Raw>, 5> entries { { { InkFadeDelay::two, 2 },
        { InkFadeDelay::three, 3 }, { InkFadeDelay::five, 5 }, { InkFadeDelay::ten, 10 },
        { InkFadeDelay::never, 0 } } };
};

template<> struct OptionTable<InkRedaction>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<InkRedaction, Raw>, 3> entries { { { InkRedaction::solid, "solid" },
        { InkRedaction::pixelate, "pixelate" }, { InkRedaction::blur, "blur" } } };
};

template<> struct OptionTable<ClickColor>
{
    using Raw = std::string_view;
    static constexpr std::array<std::pair<ClickColor, Raw>, 5> entries { { { ClickColor::ink, "ink" },
        { ClickColor::white, "white" }, { ClickColor::red, "red" }, { ClickColor::amber, "amber" },
        { ClickColor::blue, "blue" } } };
};

namespace InkTools {

// The one-letter keyboard shortcut of the tool while drawing.
QString key(InkTool tool);
// The laser dot and the spotlight follow the pointer and leave nothing behind.
bool followsPointer(InkTool tool);
bool leavesMarks(InkTool tool);
// Choosing the active pointer tool again switches back to the tool used before it.
InkTool picking(InkTool active, InkTool choice, InkTool previous);
// The tool of a typed key, in either letter case.
std::optional<InkTool> forKey(const QString &key);

} // namespace InkTools

namespace InkSizes {

// Measures in points.
double lineWidth(InkSize size); // pen, arrow, rectangle and ellipse strokes
double markerWidth(InkSize size);
double textSize(InkSize size);
double stepDiameter(InkSize size);
double laserDiameter(InkSize size);
double spotlightDiameter(InkSize size);
InkSize smaller(InkSize size);
InkSize larger(InkSize size);

} // namespace InkSizes

namespace InkFadeDelays {

// Seconds until a mark fades; none for never.
std::optional<int> seconds(InkFadeDelay delay);

} // namespace InkFadeDelays
