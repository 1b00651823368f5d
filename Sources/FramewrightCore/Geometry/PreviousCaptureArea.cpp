#include "FramewrightCore/Geometry/PreviousCaptureArea.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

PreviousCaptureArea::PreviousCaptureArea(PreferencesStore &defaults) : m_defaults(defaults)
{ }

QString PreviousCaptureArea::key()
{
    return QStringLiteral("previousRegion");
}

std::optional<CaptureRegion> PreviousCaptureArea::storedRegion() const
{
    const QVariant value = m_defaults.value(key());
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return CaptureRegion::fromJson(value.toByteArray());
}

std::optional<CaptureRegion> PreviousCaptureArea::availableRegion(const QList<DisplayGeometry> &displays) const
{
    const auto region = storedRegion();
    if (!region)
        return std::nullopt;
    for (const DisplayGeometry &display : displays) {
        if (region->fits(display))
            return region;
    }
    return std::nullopt;
}

bool PreviousCaptureArea::recordSavedCapture(
    const std::optional<LibraryItem> &item, const std::optional<CaptureRegion> &region)
{
    if (!item || item->kind != LibraryMediaKind::image)
        return false;
    if (item->source != LibraryCaptureSource::area && item->source != LibraryCaptureSource::timer)
        return false;
    if (!region)
        return false;
    const auto json = region->toJson();
    if (!json)
        return false;
    return m_defaults.set(key(), *json);
}
