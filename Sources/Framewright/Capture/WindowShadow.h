#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

// A window's picture with its shadow, measured so that the window's body keeps the width it has
// without the shadow: the body (pixels of alpha 250 or more) of a first shadowed picture is compared
// with the plain picture's width; when the plain picture is at least as wide and less than three
// times as wide, the shadowed picture is taken again at the size that gives the body that width, and
// its fully transparent margin is cut off.
namespace WindowShadow {

// `picture(size)` takes a shadowed picture at that pixel size, nothing when it fails. `firstSize` is
// the window frame's size in pixels; `plainWidth` the plain picture's pixel width. Nothing when the
// body cannot be found or a picture fails; the caller then keeps the plain picture.
std::optional<QImage> measured(
    const QSize &firstSize, int plainWidth, const std::function<std::optional<QImage>(const QSize &)> &picture);

} // namespace WindowShadow
