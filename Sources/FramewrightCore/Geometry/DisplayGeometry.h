#pragma once

#include <QRectF>

#include <cstdint>

// One connected display as the capture code sees it. The frame is in global points (origin at the
// lower-left corner of the primary display, y upward), already converted from the windowing system's
// coordinates by the platform layer.
struct DisplayGeometry
{
    DisplayGeometry() = default;
    // Keeps the integral frame (origin floored, far edges ceiled) and a scale of at least 1 (NaN becomes 1).
    DisplayGeometry(std::uint32_t displayID, const QRectF &frame, double scale);

    std::uint32_t displayID = 0;
    QRectF frame;
    double scale = 1;

    friend bool operator==(const DisplayGeometry &a, const DisplayGeometry &b);
    friend bool operator!=(const DisplayGeometry &a, const DisplayGeometry &b) { return !(a == b); }
};
