#include "FramewrightCore/Settings/CoachTip.h"

#include "FramewrightCore/Settings/StoredValues.h"

namespace CoachTipSettings {

QString rawValue(CoachTip tip)
{
    switch (tip) {
    case CoachTip::quickAccess:
        return QStringLiteral("quickAccess");
    case CoachTip::captureBar:
        return QStringLiteral("captureBar");
    }
    return {};
}

QString shownKey(CoachTip tip)
{
    return QStringLiteral("coachTipShown.") + rawValue(tip);
}

bool wasShown(const QVariantMap &stored, CoachTip tip)
{
    return StoredValues::boolean(stored.value(shownKey(tip))).value_or(false);
}

QString title(CoachTip tip, const QString &shortcut)
{
    switch (tip) {
    case CoachTip::quickAccess:
        return QStringLiteral("Your capture is copied");
    case CoachTip::captureBar:
        return QStringLiteral("Press %1 to bring this back").arg(shortcut);
    }
    return {};
}

QString message(CoachTip tip)
{
    switch (tip) {
    case CoachTip::quickAccess:
        return QStringLiteral("Hover for actions, click to annotate, or drag it into any app.");
    case CoachTip::captureBar:
        return QStringLiteral("Pick a mode, or press Esc to close.");
    }
    return {};
}

} // namespace CoachTipSettings
