#pragma once

#include "FramewrightCore/Naming/CaptureFileName.h"

#include <QString>
#include <QVariantMap>

// The settings of every kind of capture that belong to no settings value of their own: the cursor in
// stills, the interface sounds, the selection overlay's aids, the self-timer, the capture bar's timer
// and naming by content. Built afresh from the complete preferences view; reading never fails and keeps
// a field's default for a missing or mistyped value.
struct GeneralSettings
{
    struct Key
    {
        static inline const QString captureCursor = QStringLiteral("captureCursor");
        static inline const QString sounds = QStringLiteral("screenshotSounds");
        static inline const QString magnifier = QStringLiteral("overlayMagnifier");
        static inline const QString thirdsGrid = QStringLiteral("overlayThirdsGrid");
        static inline const QString selfTimerSeconds = QStringLiteral("selfTimerSeconds");
        static inline const QString captureBarTimer = QStringLiteral("captureBarTimer");
        // Never registered: an absent key means off.
        static inline const QString namesByContent = QString(CaptureFileName::automaticTitlesKey);
    };

    // The closed range of self-timer delays, in seconds.
    static constexpr int selfTimerMinimum = 1;
    static constexpr int selfTimerMaximum = 30;

    bool captureCursor = false;
    bool sounds = true;
    bool magnifier = true;
    bool thirdsGrid = true;
    // Registered as 3; a stored value that is no whole number reads as 0, and the delay is kept inside
    // its range, so a damaged value still gives a timer that fires.
    int selfTimerSeconds = 3;
    // The timer chosen in the capture bar, in seconds; 0 is none.
    int captureBarTimer = 0;
    bool namesByContent = false;

    GeneralSettings() = default;
    explicit GeneralSettings(const QVariantMap &stored);

    // The registered keys with their defaults in stored form (naming by content is not registered).
    static QVariantMap registrationDefaults();

    friend bool operator==(const GeneralSettings &, const GeneralSettings &) = default;
};
