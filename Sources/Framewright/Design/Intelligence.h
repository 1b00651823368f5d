#pragma once

#include "Framewright/Design/Glass.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

// The look of the features driven by the local vision-language model: one five-colour gradient
// and the views built on it.
namespace Intelligence {

// Warm orange, pink, orchid, violet, blue.
const QList<QColor> &colors();
// All five colours from the leading to the trailing edge of the rectangle.
QLinearGradient linear(const QRectF &rect);
// Pink, orchid and violet from the top-leading to the bottom-trailing corner.
QLinearGradient glyph(const QRectF &rect);

// The ring's starting angle in degrees: one turn every 3.6 s, derived from the wall clock so that
// every ring on screen turns in step; 0 when the ring does not turn.
qreal ringAngle(qint64 msecsSinceEpoch, bool turning);
// The bar's filled width: max(4, width × value clamped to 0…1); a value that is not a number shows
// the 4-point stub.
qreal barFillWidth(double value, qreal width);
// The indeterminate bar's segment: 35 % of the width, entering beyond the leading edge and leaving
// beyond the trailing edge once every 1.6 s. Answers the segment's x offset and width.
struct Sweep
{
    qreal x = 0;
    qreal width = 0;
};
Sweep barSweep(qint64 msecsSinceEpoch, qreal width);

} // namespace Intelligence

// A glowing gradient ring along the inside of a shape's border, turning while asked to (and the
// desktop does not ask for reduced motion). It lets every click through and is hidden from
// accessibility. Lay it over a widget of the same shape.
class IntelligenceRing : public QWidget
{
    Q_OBJECT

public:
    IntelligenceRing(const GlassShape &shape, qreal lineWidth, bool turning, QWidget *parent = nullptr);

    void setTurning(bool turning);
    qreal lineWidth() const { return m_lineWidth; }
    // Whether the ring is redrawn for time now.
    bool isAnimating() const;

    // Replaces where reduced motion is read from (tests).
    void setReduceMotionSource(std::function<bool()> source);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTimer();
    bool turnsNow() const;

    GlassShape m_shape;
    qreal m_lineWidth;
    bool m_turning;
    bool m_turnsNow = false;
    QTimer *m_timer = nullptr;
    std::function<bool()> m_reduceMotion;
};

// A thin gradient progress bar, 4 points high: filled to a known fraction, or sweeping without one.
class IntelligenceBar : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceBar(QWidget *parent = nullptr);

    std::optional<double> value() const { return m_value; }
    // A change of a known value grows or shrinks the fill over 0.25 s; no value sweeps at once.
    void setValue(std::optional<double> value);
    // The fraction drawn now (mid-animation it lies between the old and the new value).
    double displayedValue() const { return m_displayed; }

    void setReduceMotionSource(std::function<bool()> source);

    QSize sizeHint() const override { return QSize(120, 4); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTimer();

    std::optional<double> m_value;
    double m_displayed = 0;
    QVariantAnimation *m_animation = nullptr;
    QTimer *m_timer = nullptr;
    std::function<bool()> m_reduceMotion;
};

// The icon of the command that searches the web for what a capture shows: a magnifying glass in the
// text colour with a glint in the gradient. Its size follows the font.
class SearchThisSymbol : public QWidget
{
    Q_OBJECT

public:
    explicit SearchThisSymbol(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
