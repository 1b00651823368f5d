#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"

#include <QList>

#include <optional>

class PreferencesStore;

// The area of the last area (or self-timer) screenshot, remembered in the preferences under
// "previousRegion" as the JSON text of a CaptureRegion, so that "Capture Previous Area" can take it
// again. A stored value that cannot be read counts as no previous area and is left in place until the
// next qualifying capture overwrites it.
class PreviousCaptureArea
{
public:
    explicit PreviousCaptureArea(PreferencesStore &defaults);

    static QString key();

    std::optional<CaptureRegion> storedRegion() const;

    // The stored region, unchanged, when it still fits one of the displays; never alters the stored value.
    std::optional<CaptureRegion> availableRegion(const QList<DisplayGeometry> &displays) const;

private:
    bool remember(const CaptureRegion &region);

    PreferencesStore &m_defaults;
};
