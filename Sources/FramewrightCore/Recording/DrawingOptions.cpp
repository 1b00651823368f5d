#include "FramewrightCore/Recording/DrawingOptions.h"

namespace InkTools {

QString key(InkTool tool)
{
    switch (tool) {
    case InkTool::move:
        return QStringLiteral("v");
    case InkTool::pen:
        return QStringLiteral("p");
    case InkTool::marker:
        return QStringLiteral("h");
    case InkTool::arrow:
        return QStringLiteral("a");
    case InkTool::rectangle:
        return QStringLiteral("r");
    case InkTool::circle:
        return QStringLiteral("o");
    case InkTool::text:
        return QStringLiteral("t");
    case InkTool::step:
        return QStringLiteral("n");
    case InkTool::redact:
        return QStringLiteral("b");
    case InkTool::laser:
        return QStringLiteral("l");
    case InkTool::spotlight:
        return QStringLiteral("s");
    }
    Q_UNREACHABLE();
}

bool followsPointer(InkTool tool)
{
    return tool == InkTool::laser || tool == InkTool::spotlight;
}

bool leavesMarks(InkTool tool)
{
    return tool != InkTool::move && !followsPointer(tool);
}

InkTool picking(InkTool active, InkTool choice, InkTool previous)
{
    if (followsPointer(active) && choice == active)
        return previous;
    return choice;
}

std::optional<InkTool> forKey(const QString &typed)
{
    const QString lowered = typed.toLower();
    for (InkTool tool : Options::allCases<InkTool>()) {
        if (key(tool) == lowered)
            return tool;
    }
    return std::nullopt;
}

} // namespace InkTools

namespace InkSizes {

namespace {

double measure(InkSize size, double small, double medium, double large)
{
    switch (size) {
    case InkSize::small:
        return small;
    case InkSize::medium:
        return medium;
    case InkSize::large:
        return large;
    }
    Q_UNREACHABLE();
}

} // namespace

double lineWidth(InkSize size)
{
    return measure(size, 3, 5, 8);
}

double markerWidth(InkSize size)
{
    return measure(size, 16, 24, 36);
}

double textSize(InkSize size)
{
    return measure(size, 15, 24, 40);
}

double stepDiameter(InkSize size)
{
    return measure(size, 28, 36, 52);
}

double laserDiameter(InkSize size)
{
    return measure(size, 8, 12, 18);
}

double spotlightDiameter(InkSize size)
{
    return measure(size, 140, 220, 340);
}

InkSize smaller(InkSize size)
{
    return size == InkSize::large ? InkSize::medium : InkSize::small;
}

InkSize larger(InkSize size)
{
    return size == InkSize::small ? InkSize::medium : InkSize::large;
}

} // namespace InkSizes

namespace InkFadeDelays {

std::optional<int> seconds(InkFadeDelay delay)
{
    if (delay == InkFadeDelay::never)
        return std::nullopt;
    return int(Options::rawValue(delay));
}

} // namespace InkFadeDelays
