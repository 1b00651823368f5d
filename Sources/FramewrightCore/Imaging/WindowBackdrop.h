#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

// A window capture set on a padded backdrop, and the search for the opaque body of a window image
// that carries a shadow.
namespace WindowBackdrop {

// A canvas of the window's size plus `padding` pixels on every side (a negative padding counts as
// 0): covered by `background` scaled to fill and centred when it is not null, else filled with
// `color` when given, else transparent; the window drawn unscaled at (padding, padding). None when
// the canvas cannot be made.
std::optional<QImage> compose(
    const QImage &window, const QImage &background, const std::optional<QColor> &color, int padding);

// The smallest rectangle, in pixels from the image's top-left corner, holding every pixel whose
// alpha is at least minimumAlpha. None for an empty image or when no pixel counts.
std::optional<QRect> bounds(const QImage &image, quint8 minimumAlpha);

} // namespace WindowBackdrop
