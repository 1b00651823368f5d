#pragma once

#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The desktop covers raised for captures, and the wallpaper they and window backdrops show.
// Built afresh from the complete preferences view; reading never fails.
struct DesktopSettings
{
    struct Key
    {
        static inline const QString hideIconsWhileCapturing = QStringLiteral("desktopHideIconsWhileCapturing");
        static inline const QString wallpaper = QStringLiteral("desktopWallpaper");
        static inline const QString pictureFile = QStringLiteral("desktopWallpaperPicture");
        static inline const QString colorHex = QStringLiteral("desktopWallpaperColor");
        static inline const QString followsSpaces = QStringLiteral("desktopFollowsSpaces");
    };

    struct Color
    {
        double red = 0;
        double green = 0;
        double blue = 0;
        friend bool operator==(const Color &, const Color &) = default;
    };

    bool hideIconsWhileCapturing = false;
    WallpaperChoice wallpaper = WallpaperChoice::desktop;
    std::optional<QString> pictureFile; // a file in the wallpaper folder; never empty
    QString colorHex = QStringLiteral("#7E9FB0"); // kept as stored; always accepted by rgb()
    bool followsSpaces = true;

    DesktopSettings() = default;
    explicit DesktopSettings(const QVariantMap &stored);

    static QVariantMap registrationDefaults();

    // One file name without a folder: not empty, not "." or "..", no separator, no NUL.
    static bool isPlainFileName(const QString &name);
    // "#RRGGBB" or "RRGGBB", hexadecimal digits of either case; components from 0 to 1.
    static std::optional<Color> rgb(const QString &text);
    // Components are limited to 0…1; the text is "#" and six upper-case hexadecimal digits.
    static QString hex(double red, double green, double blue);

    friend bool operator==(const DesktopSettings &, const DesktopSettings &) = default;
};
