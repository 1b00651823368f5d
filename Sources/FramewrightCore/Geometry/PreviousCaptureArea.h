#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Library/LibraryItem.h"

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

    // Remembers the region of a saved area or self-timer screenshot; every other capture leaves the
    // stored value alone. Answers whether the region was stored (false too when the preferences could
    // not be written, or the region holds a number JSON cannot carry); callers may ignore it.
    bool recordSavedCapture(const std::optional<LibraryItem> &item, const std::optional<CaptureRegion> &region);

private:
    PreferencesStore &m_defaults;
};
