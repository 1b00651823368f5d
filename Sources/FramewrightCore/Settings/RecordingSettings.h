#pragma once

#include "FramewrightCore/Recording/DrawingOptions.h"
#include "FramewrightCore/Settings/RecordingOptions.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Every preference of a screen recording. Built afresh from the complete preferences view whenever it
// is needed; reading never fails and keeps a field's default for a missing, mistyped or out-of-range
// value. Frame rates are snapped to the rates on offer at every read; repairs() says what to write
// back at start-up.
struct RecordingSettings
{
    struct Key
    {
        static inline const QString showControls = QStringLiteral("recordingShowControls");
        static inline const QString showTimeInMenuBar = QStringLiteral("recordingShowTimeInMenuBar");
        static inline const QString dimOutside = QStringLiteral("recordingDimOutside");
        static inline const QString countdown = QStringLiteral("recordingCountdown");
        static inline const QString rememberArea = QStringLiteral("recordingRememberArea");
        static inline const QString showCursor = QStringLiteral("recordingCursor");
        static inline const QString highlightClicks = QStringLiteral("recordingHighlightClicks");
        static inline const QString clickSize = QStringLiteral("recordingClickSize");
        static inline const QString clickColor = QStringLiteral("recordingClickColor");
        static inline const QString clickStyle = QStringLiteral("recordingClickStyle");
        static inline const QString animateClicks = QStringLiteral("recordingAnimateClicks");
        static inline const QString showKeystrokes = QStringLiteral("recordingShowKeystrokes");
        static inline const QString keystrokeSize = QStringLiteral("recordingKeystrokeSize");
        static inline const QString keystrokeLook = QStringLiteral("recordingKeystrokeLook");
        static inline const QString keystrokePosition = QStringLiteral("recordingKeystrokePosition");
        static inline const QString keystrokeKeys = QStringLiteral("recordingKeystrokeKeys");
        static inline const QString keystrokeGlass = QStringLiteral("recordingKeystrokeGlass");
        static inline const QString drawingShowInControls = QStringLiteral("recordingDrawingShowInControls");
        static inline const QString drawingFadeDelay = QStringLiteral("recordingDrawingFadeDelay");
        static inline const QString drawingColor = QStringLiteral("recordingDrawingColor");
        static inline const QString drawingSize = QStringLiteral("recordingDrawingSize");
        static inline const QString drawingTool = QStringLiteral("recordingDrawingTool");
        static inline const QString videoFPS = QStringLiteral("recordingFPS");
        static inline const QString largestSize = QStringLiteral("recordingLargestSize");
        static inline const QString retinaAt1x = QStringLiteral("recordingRetinaAt1x");
        static inline const QString microphone = QStringLiteral("recordingMicrophone");
        static inline const QString microphoneID = QStringLiteral("recordingMicrophoneID");
        static inline const QString systemAudio = QStringLiteral("recordingAudio");
        static inline const QString mono = QStringLiteral("recordingMono");
        static inline const QString tracks = QStringLiteral("recordingTracks");
        static inline const QString camera = QStringLiteral("recordingCamera");
        static inline const QString cameraID = QStringLiteral("recordingCameraID");
        static inline const QString cameraShape = QStringLiteral("recordingCameraShape");
        static inline const QString cameraSize = QStringLiteral("recordingCameraSize");
        static inline const QString mirror = QStringLiteral("recordingMirror");
        static inline const QString gifFPS = QStringLiteral("recordingGIFFPS");
        static inline const QString gifWidth = QStringLiteral("recordingGIFWidth");
        static inline const QString gifOptimise = QStringLiteral("recordingGIFOptimise");
        static inline const QString gifQuality = QStringLiteral("recordingGIFQuality");
    };

    static inline const QList<int> videoFrameRates { 10, 15, 24, 25, 30, 48, 50, 60 };
    static inline const QList<int> gifFrameRates { 5, 10, 15, 20, 25, 30, 40, 50, 60 };
    // None is the movie's own width.
    static inline const QList<std::optional<int>> gifWidths { std::nullopt, 1200, 960, 800, 640, 500, 480, 320, 256,
        200 };
    // The closed range of click ring sizes, in points.
    static constexpr double clickSizeMinimum = 24;
    static constexpr double clickSizeMaximum = 64;

    bool showControls = true;
    bool showTimeInMenuBar = true;
    bool dimOutside = true;
    bool countdown = false;
    bool rememberArea = false;
    bool showCursor = true;
    bool highlightClicks = false;
    double clickSize = 36; // points, clickSizeMinimum…clickSizeMaximum
    ClickColor clickColor = ClickColor::amber;
    ClickStyle clickStyle = ClickStyle::outline;
    bool animateClicks = true;
    bool showKeystrokes = false;
    double keystrokeSize = 0.5; // 0…1
    KeystrokeLook keystrokeLook = KeystrokeLook::light;
    KeystrokePosition keystrokePosition = KeystrokePosition::bottomCentre;
    KeystrokeKeys keystrokeKeys = KeystrokeKeys::shortcutsOnly;
    bool keystrokeGlass = true;
    bool drawingShowInControls = true;
    InkFadeDelay drawingFadeDelay = InkFadeDelay::three;
    ClickColor drawingColor = ClickColor::red;
    InkSize drawingSize = InkSize::medium;
    InkTool drawingTool = InkTool::pen; // always a tool that leaves marks
    int videoFPS = 30; // always one of videoFrameRates
    LargestSize largestSize = LargestSize::original;
    bool retinaAt1x = false;
    bool microphone = false;
    std::optional<QString> microphoneID; // none: the input chosen in the desktop's sound settings
    bool systemAudio = false;
    bool mono = false;
    AudioTracks tracks = AudioTracks::one;
    bool camera = false;
    std::optional<QString> cameraID; // none: the camera the system prefers
    CameraShape cameraShape = CameraShape::circle;
    CameraSize cameraSize = CameraSize::medium;
    bool mirror = true;
    int gifFPS = 15; // always one of gifFrameRates
    std::optional<int> gifWidth = 800; // one of gifWidths; none is the movie's own width
    bool gifOptimise = true;
    double gifQuality = 0.8; // 0…1

    RecordingSettings() = default;
    explicit RecordingSettings(const QVariantMap &stored);

    // The 39 keys with their defaults in stored form.
    static QVariantMap registrationDefaults();
    // The stored frame rates that are not on offer, snapped to the nearest rate that is.
    static QVariantMap repairs(const QVariantMap &stored);
    // The element of the list nearest to the value, the earlier one on a tie; the value itself for an
    // empty list.
    static qint64 nearest(qint64 value, const QList<int> &list);

    friend bool operator==(const RecordingSettings &, const RecordingSettings &) = default;
};
