#pragma once

#include "FramewrightCore/Imaging/ImageFormat.h"
#include "FramewrightCore/Imaging/ScreenshotProcessing.h"
#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QVariantMap>

// The screenshot settings: file format, processing of a fresh capture, the selection overlay and
// window screenshots. Built afresh from the complete preferences view; reading never fails.
struct ScreenshotSettings
{
    struct Key
    {
        static inline const QString format = QStringLiteral("screenshotFormat");
        static inline const QString convertToSRGB = QStringLiteral("screenshotConvertToSRGB");
        static inline const QString retinaAt1x = QStringLiteral("screenshotRetinaAt1x");
        static inline const QString border = QStringLiteral("screenshotBorder");
        static inline const QString freezeScreen = QStringLiteral("screenshotFreezeScreen");
        static inline const QString snapToObjects = QStringLiteral("screenshotSnapToObjects");
        static inline const QString windowShadow = QStringLiteral("windowScreenshotShadow");
        static inline const QString windowBackground = QStringLiteral("windowScreenshotBackground");
        static inline const QString windowPadding = QStringLiteral("windowScreenshotPadding");
    };

    ImageFormat format = ImageFormat::png;
    bool convertToSRGB = false;
    bool retinaAt1x = false;
    bool border = false;
    bool freezeScreen = false;
    bool snapToObjects = false;
    bool windowShadow = true;
    WindowBackground windowBackground = WindowBackground::wallpaper;
    WindowPadding windowPadding = WindowPadding::medium;

    ScreenshotSettings() = default;
    explicit ScreenshotSettings(const QVariantMap &stored);

    static QVariantMap registrationDefaults();

    // What to do to a fresh screenshot before it is delivered.
    ScreenshotProcessing processing() const { return { convertToSRGB, retinaAt1x, border }; }

    friend bool operator==(const ScreenshotSettings &, const ScreenshotSettings &) = default;
};
