#pragma once

#include "FramewrightCore/Settings/RecordingSettings.h"

#include <QColor>
#include <QPointF>

#include <algorithm>
#include <optional>

class QPainter;

// The look and motion of one click ring, shared by the click overlay of a take and the click preview
// of the settings, so that the preview shows exactly what the recording will.
struct ClickRingStyle
{
    double diameter = 36; // points
    QColor color;
    bool filled = false;
    bool animated = true;

    // Reads the click size, colour, style and animation of the settings.
    explicit ClickRingStyle(const RecordingSettings &settings);

    // How long a ring lives, in seconds: it stays fully visible for `hold`, then fades out until
    // `total`; an animated ring grows from 0.55 to 1.15 of its size over `total` unless motion is
    // reduced.
    struct Timing
    {
        double total = 0.5;
        double hold = 0.15;
        bool grows = true;
        friend bool operator==(const Timing &, const Timing &) = default;
    };
    Timing timing(bool reduceMotion) const;

    // A ring `elapsed` seconds after the press: its opacity and scale; nothing once it has gone.
    struct Frame
    {
        double opacity = 1;
        double scale = 1;
    };
    std::optional<Frame> frame(double elapsed, const Timing &timing) const;

    double lineWidth() const { return std::max(diameter / 12, 2.0); }

    // Paints a ring centred on a point at a moment of its life.
    void paint(QPainter &painter, const QPointF &centre, const Frame &frame) const;
    // The half-size of the square a ring can cover at its largest, shadow included.
    double reach() const { return diameter * 1.15 / 2 + lineWidth() + 2; }
};
