#include "FramewrightCore/Layout/EditorZoom.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace EditorZoom {

const QList<double> &steps()
{
    static const QList<double> list { 0.1, 0.15, 0.25, 0.33, 0.5, 0.67, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32 };
    return list;
}

const QList<double> &presets()
{
    static const QList<double> list { 0.25, 0.5, 1, 2, 4, 8 };
    return list;
}

namespace {

double floorFor(double fit)
{
    return std::min(fit, minimum);
}

} // namespace

double clamped(double zoom, double fit)
{
    return std::min(std::max(zoom, floorFor(fit)), maximum);
}

double zoomedIn(double from)
{
    for (const double step : steps()) {
        if (step > from * 1.001)
            return step;
    }
    return maximum;
}

double zoomedOut(double from, double fit)
{
    const double floor = floorFor(fit);
    const double below = from / 1.001;
    std::optional<double> best;
    const auto consider = [&](double candidate) {
        if (candidate >= floor && candidate < below && (!best || candidate > *best))
            best = candidate;
    };
    for (const double step : steps())
        consider(step);
    consider(floor);
    return best.value_or(from);
}

QString percent(double zoom)
{
    const double rounded = std::round(zoom * 100);
    // Beyond this the editor's zoom never goes; it only keeps the conversion defined.
    if (!std::isfinite(rounded) || std::abs(rounded) > 1e15)
        return QStringLiteral("%1%").arg(rounded, 0, 'f', 0);
    return QStringLiteral("%1%").arg(qint64(rounded));
}

bool showsPixels(double zoom, double imagePixelsPerPoint, double screenScale)
{
    return zoom * screenScale / std::max(imagePixelsPerPoint, 0.01) >= 1.999;
}

} // namespace EditorZoom
