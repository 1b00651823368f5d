/*
 * Turns the click settings into a ring's look and computes that look for a moment of its life. A
 * caller takes a timing() once per ring, asks frame() for opacity and scale as time passes, and
 * hands the result to paint(); no state is kept between calls.
 */
#include "Framewright/Recording/ClickRingStyle.h"

#include "Framewright/Design/Theme.h"

#include <QPainter>

#include <algorithm>

ClickRingStyle::ClickRingStyle(const RecordingSettings &settings)
    : diameter(std::clamp(settings.clickSize, RecordingSettings::clickSizeMinimum, RecordingSettings::clickSizeMaximum))
    , filled(settings.clickStyle == ClickStyle::filled)
    , animated(settings.animateClicks)
{
    const QList<Theme::AnnotationColor> &palette = Theme::annotationColors();
    // The setting's number indexes the theme's palette, so the two orders must match; a number
    // outside it gives red.
    const int index = int(settings.clickColor);
    color = index >= 0 && index < palette.size() ? palette.at(index).color : QColor(Qt::red);
}

ClickRingStyle::Timing ClickRingStyle::timing(bool reduceMotion) const
{
    Timing timing;
    timing.grows = animated && !reduceMotion;
    timing.total = timing.grows ? 0.5 : 0.45;
    // Depends on `animated` alone: with reduced motion an animated ring keeps the short hold but
    // fades by 0.45.
    timing.hold = animated ? 0.15 : 0.3;
    return timing;
}

std::optional<ClickRingStyle::Frame> ClickRingStyle::frame(double elapsed, const Timing &timing) const
{
    if (elapsed < 0 || elapsed >= timing.total)
        return std::nullopt;
    Frame frame;
    if (elapsed > timing.hold)
        frame.opacity = 1 - (elapsed - timing.hold) / (timing.total - timing.hold);
    if (timing.grows) {
        // Ease-out: fast at first, settling at the end.
        const double t = elapsed / timing.total;
        // Halfway through, at 0.25 of 0.5 seconds, this is 0.75 and the scale is exactly 1.
        const double eased = 1 - (1 - t) * (1 - t);
        frame.scale = 0.55 + (1.15 - 0.55) * eased;
    }
    return frame;
}

void ClickRingStyle::paint(QPainter &painter, const QPointF &centre, const Frame &frame) const
{
    const double radius = diameter / 2 * frame.scale;
    const double width = lineWidth() * frame.scale;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(frame.opacity);
    // A faint shadow lifts the ring off light and dark backgrounds alike.
    painter.setPen(QPen(QColor(0, 0, 0, 64), width + 2));
    // Without a brush the shadow stays a line, one point wider than the ring on either side.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    QColor fill = color;
    fill.setAlphaF(0.35f);
    painter.setPen(QPen(color, width));
    painter.setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
