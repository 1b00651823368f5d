/*
 * Turns an area in points into even pixel sides for a movie, and a movie size into a GIF size. The
 * movie path works in double and rounds only at the end, in evenSide; the GIF path stays in
 * integers.
 */
#include "FramewrightCore/Recording/RecordingOutputSize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace RecordingOutputSize {

namespace {

std::optional<int> evenSide(double side)
{
    const double rounded = std::round(side);
    // Written as a negation so that NaN fails too. Refusing the largest int itself leaves
    // 2147483646, which is even, so the + 1 below cannot overflow.
    if (!(rounded < double(std::numeric_limits<int>::max())))
        return std::nullopt;
    const int whole = std::max(int(rounded), 2);
    return whole % 2 == 0 ? whole : whole + 1;
}

} // namespace

std::optional<QSize> video(QSizeF points, double scale, bool retinaAt1x, LargestSize largest)
{
    if (!std::isfinite(points.width()) || !std::isfinite(points.height()) || std::isnan(scale))
        return std::nullopt;
    const double factor = retinaAt1x || scale <= 1 ? 1.0 : scale;
    double width = points.width() * factor;
    double height = points.height() * factor;
    if (!std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    const double shorter = std::min(width, height);
    // Both sides take the same factor, which keeps the aspect: with a cap of 1080, 3840 × 2160
    // becomes 1920 × 1080.
    if (const auto cap = LargestSizes::cap(largest); cap && *cap < shorter) {
        width *= *cap / shorter;
        height *= *cap / shorter;
    }
    const auto evenWidth = evenSide(width);
    const auto evenHeight = evenSide(height);
    if (!evenWidth || !evenHeight)
        return std::nullopt;
    return QSize(*evenWidth, *evenHeight);
}

QSize gif(QSize movie, std::optional<int> width)
{
    // A width of 0 or less names no size; it is treated as no width at all.
    if (!width || *width <= 0 || movie.width() <= 0 || *width >= movie.width())
        return movie;
    // movie height × width ÷ movie width, rounded to nearest with halves away from zero, in integers.
    const qint64 numerator = qint64(movie.height()) * *width;
    const qint64 denominator = movie.width();
    qint64 height = numerator / denominator;
    const qint64 rest = numerator % denominator;
    // For a 1920 × 1080 movie at width 300, 324000 / 1920 is 168 with a rest of 1440; 2880 >=
    // 1920, so the height becomes 169.
    if (2 * (rest < 0 ? -rest : rest) >= denominator)
        height += numerator < 0 ? -1 : 1;
    return QSize(*width, int(std::max<qint64>(height, 1)));
}

} // namespace RecordingOutputSize
