#include "Framewright/Capture/Wallpaper.h"

#include <QDir>

namespace Wallpaper {

QColor fallbackColor()
{
    return QColor::fromRgbF(0.494f, 0.624f, 0.69f);
}

WallpaperFill current(const DesktopSettings &settings, std::optional<quint32> displayID,
    const std::function<std::optional<QImage>(quint32)> &desktopPicture, const QString &folder)
{
    switch (settings.wallpaper) {
    case WallpaperChoice::desktop:
        if (displayID && desktopPicture) {
            if (const std::optional<QImage> picture = desktopPicture(*displayID); picture && !picture->isNull())
                return { *picture, std::nullopt };
        }
        break;
    case WallpaperChoice::picture:
        if (settings.pictureFile && DesktopSettings::isPlainFileName(*settings.pictureFile)) {
            const QImage picture(QDir(folder).filePath(*settings.pictureFile));
            if (!picture.isNull())
                return { picture, std::nullopt };
        }
        break;
    case WallpaperChoice::color:
        if (const std::optional<DesktopSettings::Color> rgb = DesktopSettings::rgb(settings.colorHex))
            return { QImage(), QColor::fromRgbF(float(rgb->red), float(rgb->green), float(rgb->blue)) };
        break;
    }
    return { QImage(), fallbackColor() };
}

} // namespace Wallpaper
