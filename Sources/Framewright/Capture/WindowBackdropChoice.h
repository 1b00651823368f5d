#pragma once

#include "Framewright/Capture/WindowCapture.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"

#include <functional>

struct WallpaperFill;

// A window capture as it is delivered: set on the wallpaper with padding when the window background
// setting asks for it (Shift held at the pick inverts the setting for that capture), else as taken.
namespace WindowBackdropChoice {

bool wantsBackdrop(WindowBackground background, bool swapBackground);
// The padding in pixels: the setting's points at the capture's scale, halves away from zero.
int paddingPixels(WindowPadding padding, double scale);
// `wallpaper` is asked only when a backdrop is wanted; the bare image when composing fails.
QImage finish(const WindowCapture &capture, const ScreenshotSettings &settings, bool swapBackground,
    const std::function<WallpaperFill(std::optional<quint32>)> &wallpaper);

} // namespace WindowBackdropChoice
