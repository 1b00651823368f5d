#pragma once

#include <QByteArray>
#include <QRectF>

#include <cstdint>
#include <optional>

struct DisplayGeometry;

// An area of one display: the display's identifier and a rectangle in that display's points, with the
// origin at its top-left corner and y growing downward. The unit of area captures, the previous area,
// recording areas and scrolling captures.
//
// Stored as JSON, the same wherever a region is kept: {"displayID":2,"rect":[[40,80],[640,360]]}
// (origin before size, x before y, width before height).
struct CaptureRegion
{
    CaptureRegion() = default;
    // Stores the standardised rectangle (negative extents made positive).
    CaptureRegion(std::uint32_t displayID, const QRectF &rect);

    std::uint32_t displayID = 0;
    QRectF rect;

    // Same display, the rectangle finite, non-empty and inside the display's local bounds (edges may
    // coincide; the display frame's origin plays no part).
    bool fits(const DisplayGeometry &display) const;

    // Compact JSON; nothing when the rectangle holds a number JSON cannot carry (infinite or NaN).
    std::optional<QByteArray> toJson() const;
    // Both keys with their types are required; anything else gives nothing. A decoded rectangle is
    // kept exactly as written (not standardised).
    static std::optional<CaptureRegion> fromJson(const QByteArray &json);

    friend bool operator==(const CaptureRegion &a, const CaptureRegion &b);
    friend bool operator!=(const CaptureRegion &a, const CaptureRegion &b) { return !(a == b); }
};
