#include "Framewright/Capture/WindowBackdropChoice.h"

#include "Framewright/Capture/Wallpaper.h"
#include "FramewrightCore/Imaging/WindowBackdrop.h"
#include "FramewrightCore/Settings/CaptureOptions.h"

#include <cmath>

namespace WindowBackdropChoice {

bool wantsBackdrop(WindowBackground background, bool swapBackground)
{
    return (background == WindowBackground::wallpaper) != swapBackground;
}

int paddingPixels(WindowPadding padding, double scale)
{
    return int(std::round(WindowPaddings::points(padding) * scale));
}

QImage finish(const WindowCapture &capture, const ScreenshotSettings &settings, bool swapBackground,
    const std::function<WallpaperFill(std::optional<quint32>)> &wallpaper)
{
    if (!wantsBackdrop(settings.windowBackground, swapBackground) || !wallpaper)
        return capture.image;
    const WallpaperFill fill = wallpaper(capture.displayID);
    const std::optional<QImage> composed = WindowBackdrop::compose(
        capture.image, fill.image, fill.color, paddingPixels(settings.windowPadding, capture.scale));
    return composed ? *composed : capture.image;
}

} // namespace WindowBackdropChoice
