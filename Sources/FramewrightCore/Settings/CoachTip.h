#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The one-time callouts that point a new user at something on screen.
enum class CoachTip {
    quickAccess,
    captureBar,
};

namespace CoachTipSettings {

// "quickAccess", "captureBar": the name in the stored key.
QString rawValue(CoachTip tip);
// "coachTipShown." and the raw value: true for good once the tip has been shown.
QString shownKey(CoachTip tip);
// Whether the tip has been shown: only a stored true counts.
bool wasShown(const QVariantMap &stored, CoachTip tip);

// The capture bar's title names the All in One shortcut as the user reads it; empty when the tip
// has no shortcut to name (the bar then shows no tip).
QString title(CoachTip tip, const QString &shortcut);
QString message(CoachTip tip);

} // namespace CoachTipSettings
