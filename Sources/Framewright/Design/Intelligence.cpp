/*
 * Supplies one shared gradient and the phase arithmetic for time-driven motion, and three widgets
 * that paint with them. The ring and the indeterminate bar use a timer only to ask for frames; the
 * position in each frame comes from the wall clock, so late ticks do not slow the motion. The
 * bar's move between two known values is driven by a separate animation that updates the displayed
 * fraction. The search symbol does not move.
 */
#include "Framewright/Design/Intelligence.h"

#include "Framewright/Design/FadingLayer.h"
#include "Framewright/Design/Motion.h"

#include <QConicalGradient>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <vector>

namespace {

constexpr int frameIntervalMs = 33; // at most 30 frames per second
constexpr qint64 turnMs = 3600;
constexpr qint64 sweepMs = 1600;
constexpr qreal stubWidth = 4;
constexpr qreal barHeight = 4;
constexpr qreal glowOpacity = 0.6;
constexpr qreal glowBlurRadius = 5;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A soft copy of an image: two box passes (rows, then columns) with running sums.
QImage blurred(const QImage &source, int radius)
{
    if (radius <= 0)
        return source;
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(size_t(qMax(w, h)));
    for (int pass = 0; pass < 2; ++pass) {
        const bool horizontal = pass == 0;
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto pixel = [&](int i) -> QRgb & {
                return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                                  : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
            };
            // The pass writes back into the image, so the sums must read from this copy; otherwise
            // pixels already blurred would be counted again.
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = pixel(i);
            int r = 0, g = 0, b = 0, a = 0;
            auto add = [&](int i, int sign) {
                // Samples beyond the ends add nothing, yet the divisor stays the full window, so
                // the image fades out at its borders as if surrounded by transparency.
                if (i < 0 || i >= length)
                    return;
                const QRgb p = line[size_t(i)];
                r += sign * qRed(p);
                g += sign * qGreen(p);
                b += sign * qBlue(p);
                a += sign * qAlpha(p);
            };
            // Fills the window for pixel 0; the loop below then only slides it, so the cost per
            // pixel does not grow with the radius.
            for (int i = -radius; i <= radius; ++i)
                add(i, 1);
            for (int i = 0; i < length; ++i) {
                // The pixels are premultiplied, so averaging all four channels with the same
                // divisor keeps each colour no greater than its alpha. With radius 1, a lone 255
                // becomes 85 on three pixels.
                pixel(i) = qRgba(r / window, g / window, b / window, a / window);
                // Moves the window on to the next pixel: with radius 2 at i = 5 it covers 3 to 7,
                // so 3 leaves and 8 enters.
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    }
    return image;
}

} // namespace

namespace Intelligence {

// linear() divides by the count less one and glyph() takes indexes 1 to 3, so the list needs at
// least four entries.
const QList<QColor> &colors()
{
    static const QList<QColor> list {
        QColor::fromRgbF(1.0f, 0.71f, 0.4f),
        QColor::fromRgbF(1.0f, 0.42f, 0.5f),
        QColor::fromRgbF(0.93f, 0.51f, 0.86f),
        QColor::fromRgbF(0.69f, 0.48f, 0.97f),
        QColor::fromRgbF(0.47f, 0.6f, 1.0f),
    };
    return list;
}

QLinearGradient linear(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    const QList<QColor> &list = colors();
    // Five colours land at 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i < list.size(); ++i)
        gradient.setColorAt(qreal(i) / (list.size() - 1), list[i]);
    return gradient;
}

QLinearGradient glyph(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, colors()[1]);
    gradient.setColorAt(0.5, colors()[2]);
    gradient.setColorAt(1, colors()[3]);
    return gradient;
}

qreal ringAngle(qint64 msecsSinceEpoch, bool turning)
{
    if (!turning)
        return 0;
    // The remainder of a negative time is negative in C++; adding a turn and reducing again brings
    // it into 0 to 3599. So 900 gives 90 degrees and -900 gives 270.
    const qint64 phase = ((msecsSinceEpoch % turnMs) + turnMs) % turnMs;
    return qreal(phase) / turnMs * 360.0;
}

qreal barFillWidth(double value, qreal width)
{
    // Must come before the clamp, which would let a NaN through because its comparisons are all
    // false.
    if (std::isnan(value))
        return stubWidth;
    // At a width of 120, 0.5 fills 60, while 0.01 would fill 1.2 and is raised to the stub of 4.
    return qMax(stubWidth, width * std::clamp(value, 0.0, 1.0));
}

Sweep barSweep(qint64 msecsSinceEpoch, qreal width)
{
    const qreal segment = 0.35 * width;
    const qreal phase = qreal(((msecsSinceEpoch % sweepMs) + sweepMs) % sweepMs) / sweepMs;
    // For a width of 100 the segment is 35 wide and x runs from -35 through 32.5 at half time to
    // almost 100. Both ends lie outside the bar, so the jump back to the start is not seen.
    return { phase * (segment + width) - segment, segment };
}

} // namespace Intelligence

IntelligenceRing::IntelligenceRing(const GlassShape &shape, qreal lineWidth, bool turning, QWidget *parent)
    : QWidget(parent), m_shape(shape), m_lineWidth(lineWidth), m_turning(turning), m_reduceMotion(&Motion::reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    m_timer = new QTimer(this);
    m_timer->setInterval(frameIntervalMs);
    // Repaints even when updateTimer() has just stopped the timer: that last frame puts the ring
    // back at angle 0.
    connect(m_timer, &QTimer::timeout, this, [this] {
        updateTimer();
        update();
    });
    updateTimer();
}

void IntelligenceRing::setTurning(bool turning)
{
    m_turning = turning;
    updateTimer();
    update();
}

void IntelligenceRing::setReduceMotionSource(std::function<bool()> source)
{
    // The source is called at once and again on later updates, so it must hold a callable; an
    // empty std::function throws when called.
    m_reduceMotion = std::move(source);
    updateTimer();
    update();
}

bool IntelligenceRing::turnsNow() const
{
    return m_turnsNow;
}

bool IntelligenceRing::isAnimating() const
{
    return m_timer->isActive();
}

void IntelligenceRing::updateTimer()
{
    // Reduced motion is read once a frame (and whenever the ring is told something), so that turning
    // it on in the desktop stops the ring at once. A still ring costs nothing per frame.
    m_turnsNow = m_turning && !m_reduceMotion();
    // Starting an active QTimer restarts its interval, so a running one is left alone.
    if (m_turnsNow && !m_timer->isActive())
        m_timer->start();
    else if (!m_turnsNow && m_timer->isActive())
        m_timer->stop();
}

void IntelligenceRing::paintEvent(QPaintEvent *)
{
    const qreal angle = Intelligence::ringAngle(now(), turnsNow());
    const QRectF bounds(rect());
    // Angular gradient about the centre, starting at the angle, closing its seam with the first
    // colour again. Qt's angles run counter-clockwise; the ring's run clockwise on screen.
    QConicalGradient gradient(bounds.center(), -angle);
    const QList<QColor> &list = Intelligence::colors();
    // The stops are laid backwards to turn Qt's direction round: colours 0 to 4 sit at 1.0, 0.8,
    // 0.6, 0.4 and 0.2, and the first colour returns at 0 to close the circle.
    for (int i = 0; i < list.size(); ++i)
        gradient.setColorAt(1.0 - qreal(i) / list.size(), list[i]);
    gradient.setColorAt(0.0, list.first());

    // Stroked inside the border: the stroke's centre line is the shape inset by half the width.
    auto strokeInside = [&](QPainter &painter, qreal width) {
        // A pen straddles its path, so a width of 4 needs an inset of 2 to cover exactly the outer
        // 4 units.
        const QRectF inset = bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setPen(QPen(QBrush(gradient), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(m_shape.path(inset));
    };

    const qreal ratio = devicePixelRatioF();
    // The glow is drawn at device resolution because the blur works on raw pixels; its radius is
    // scaled by the same ratio below.
    QImage glow(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(ratio);
    glow.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the blur reads the image.
        QPainter painter(&glow);
        painter.setRenderHint(QPainter::Antialiasing);
        strokeInside(painter, 2 * m_lineWidth);
    }
    // A ratio of 2 gives a radius of 5 pixels; a ratio of 1 gives 2.5, rounded to 3.
    glow = blurred(glow, int(std::lround(glowBlurRadius * ratio / 2)));
    // Set again so that the drawn size does not depend on the blurred copy carrying the ratio
    // over.
    glow.setDevicePixelRatio(ratio);

    QPainter painter(this);
    const qreal faded = FadingLayer::opacityOf(this);
    painter.setOpacity(faded);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fade multiplies the glow's own opacity, so both parts fade together: at 0.5 the glow is
    // drawn at 0.3 and the line at 0.5.
    painter.setOpacity(glowOpacity * faded);
    painter.drawImage(QPointF(0, 0), glow);
    painter.setOpacity(faded);
    strokeInside(painter, m_lineWidth);
}

IntelligenceBar::IntelligenceBar(QWidget *parent) : QWidget(parent), m_reduceMotion(&Motion::reduceMotion)
{
    setFixedHeight(int(barHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(250);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_displayed = v.toDouble();
        update();
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(frameIntervalMs);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    updateTimer();
}

void IntelligenceBar::setValue(std::optional<double> value)
{
    const std::optional<double> old = m_value;
    m_value = value;
    // Stopping first lets a new value take over from the fraction now drawn: a run from 0.2 to 0.8
    // interrupted at 0.5 continues from 0.5 without a jump.
    m_animation->stop();
    if (value && old) {
        m_animation->setStartValue(m_displayed);
        m_animation->setEndValue(*value);
        m_animation->start();
    } else if (value) {
        // Coming from the sweep there is no fill to grow from, so the value is shown at once.
        m_displayed = *value;
    }
    updateTimer();
    update();
}

void IntelligenceBar::setReduceMotionSource(std::function<bool()> source)
{
    m_reduceMotion = std::move(source);
    updateTimer();
    update();
}

void IntelligenceBar::updateTimer()
{
    // The timer also ticks under reduced motion. paintEvent reads that setting itself, so a change
    // of it shows with the next frame.
    if (!m_value && !m_timer->isActive())
        m_timer->start();
    else if (m_value && m_timer->isActive())
        m_timer->stop();
}

void IntelligenceBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), barHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(track, barHeight / 2, barHeight / 2);
    // The clip cuts the square-ended sweep to the capsule and hides the part of it lying beyond
    // either end.
    painter.setClipPath(capsule);
    QColor trackColor = palette().color(QPalette::WindowText);
    trackColor.setAlphaF(0.1f);
    painter.fillPath(capsule, trackColor);

    // The gradient spans the whole track, not the fill, so a growing fill uncovers further
    // colours: at half width it ends on the middle one.
    const QLinearGradient gradient = Intelligence::linear(track);
    if (m_value) {
        const qreal fill = Intelligence::barFillWidth(m_displayed, track.width());
        QPainterPath filled;
        filled.addRoundedRect(QRectF(0, 0, fill, barHeight), barHeight / 2, barHeight / 2);
        painter.fillPath(filled, gradient);
        return;
    }
    if (m_reduceMotion()) {
        painter.setOpacity(0.6);
        painter.fillRect(track, gradient);
        return;
    }
    const Intelligence::Sweep sweep = Intelligence::barSweep(now(), track.width());
    const QRectF segment(sweep.x, 0, sweep.width, barHeight);
    // The segment needs a layer of its own: masking directly on the widget would also cut away the
    // track beneath it.
    QImage layer(QSize(int(std::ceil(segment.width())), int(barHeight)) * devicePixelRatioF(),
        QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter segmentPainter(&layer);
        segmentPainter.fillRect(
            QRectF(0, 0, segment.width(), barHeight), Intelligence::linear(QRectF(0, 0, segment.width(), barHeight)));
        // Soft ends: clear, white, white, clear as a mask.
        QLinearGradient mask(0, 0, segment.width(), 0);
        mask.setColorAt(0, Qt::transparent);
        mask.setColorAt(1.0 / 3, Qt::white);
        mask.setColorAt(2.0 / 3, Qt::white);
        mask.setColorAt(1, Qt::transparent);
        // DestinationIn keeps what is already drawn, multiplied by the alpha of the mask; the
        // mask's colour plays no part.
        segmentPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        segmentPainter.fillRect(QRectF(0, 0, segment.width(), barHeight), mask);
    }
    painter.drawImage(segment.topLeft(), layer);
}

SearchThisSymbol::SearchThisSymbol(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SearchThisSymbol::sizeHint() const
{
    const int side = QFontMetrics(font()).height();
    return QSize(side, side);
}

void SearchThisSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    // Centres the square symbol when the widget is wider or taller than it.
    painter.translate((width() - side) / 2, (height() - side) / 2);
    // From here on coordinates are on a 16 by 16 grid, and the pen scales too: at a side of 20 the
    // factor is 1.25 and the 1.5 stroke becomes 1.875.
    painter.scale(side / 16.0, side / 16.0);
    // Second layer: the glass in the label colour.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(6.8, 6.8), 4.8, 4.8);
    painter.drawLine(QPointF(10.4, 10.4), QPointF(14.2, 14.2));
    // First layer: a four-pointed glint in the gradient.
    QPainterPath glint;
    const QPointF c(6.8, 6.8);
    glint.moveTo(c.x(), c.y() - 3.0);
    // Each curve takes the centre as its control point, which bends the sides inwards and leaves
    // four sharp tips.
    glint.quadTo(c, QPointF(c.x() + 3.0, c.y()));
    glint.quadTo(c, QPointF(c.x(), c.y() + 3.0));
    glint.quadTo(c, QPointF(c.x() - 3.0, c.y()));
    glint.quadTo(c, QPointF(c.x(), c.y() - 3.0));
    painter.setPen(Qt::NoPen);
    // The gradient's rectangle is the glint's bounds, 6.8 less and plus 3, so its colours run
    // across the glint alone.
    painter.fillPath(glint, Intelligence::glyph(QRectF(3.8, 3.8, 6, 6)));
}
