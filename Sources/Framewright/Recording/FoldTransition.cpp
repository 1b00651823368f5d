/*
 * Plays a short glass animation on a temporary, click-through panel that covers both a starting
 * rectangle and a window's place. run() makes the target fully transparent, turns both rectangles
 * into panel-local shapes and feeds values interpolated between them to FoldView, which repaints
 * for each one. After 300 ms the target fades in while the panel fades out and deletes itself.
 * With reduced motion only the target's fade remains.
 */
#include "Framewright/Recording/FoldTransition.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace FoldTransition {

namespace {

class FoldView : public QWidget
{
public:
    FoldView(Shape shape, QSize size) : m_shape(shape)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(size);
    }
    void setShape(const Shape &shape)
    {
        m_shape = shape;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Source mode overwrites the old pixels with transparency; blended with SourceOver, a
        // transparent fill would change nothing and earlier shapes would leave a trail.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        GlassBackground::paint(painter, m_shape.rect, GlassShape::roundedRect(m_shape.radius), palette(), true);
    }

private:
    Shape m_shape;
};

// The animation is a child of the window, so it dies with it; otherwise it frees itself when it
// stops.
void fadeIn(QWidget *window, int milliseconds)
{
    auto *fade = new QPropertyAnimation(window, "windowOpacity", window);
    fade->setDuration(milliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

QRect bounds(const QRect &from, const QRect &end)
{
    return from.united(end).adjusted(-24, -24, 24, 24);
}

// Subtracting the frame's origin gives panel coordinates. From 200x50 at (100,100) to 120x40 at
// (400,300), the frame is 468x288 at (76,76), so the start lies at (24,24) and the end at
// (324,224) with radius 20.
Shape startShape(const QRect &from, const QRect &frame)
{
    return { QRectF(from.translated(-frame.topLeft())), 16 };
}

Shape endShape(const QRect &end, const QRect &frame)
{
    return { QRectF(end.translated(-frame.topLeft())), end.height() / 2.0 };
}

void run(const QRect &from, QWidget *target)
{
    if (!target)
        return;
    const QRect end = target->geometry();
    if (!FloatingWindowHints::compositorRunning())
        return;
    // Comes after the compositor check, so that early return leaves the target's opacity alone.
    target->setWindowOpacity(0);
    if (Motion::reduceMotion()) {
        fadeIn(target, 150);
        return;
    }
    const QRect frame = bounds(from, end);
    const Shape start = startShape(from, frame);
    const Shape finish = endShape(end, frame);
    auto *view = new FoldView(start, frame.size());
    QPointer<HUDPanel> panel = new HUDPanel(view, HUDPanel::floating);
    panel->setObjectName(QStringLiteral("FoldPanel"));
    panel->setWindowTitle(QStringLiteral("Lumatrope Recording Fold"));
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setWindowFlag(Qt::WindowTransparentForInput);
    panel->setGeometry(frame);
    panel->showOnTop();

    // Critically damped: the shape settles into the target without overshooting it.
    auto *glide = new QVariantAnimation(panel);
    glide->setDuration(300);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setStartValue(0.0);
    glide->setEndValue(1.0);
    QObject::connect(glide, &QVariantAnimation::valueChanged, view, [view, start, finish](const QVariant &value) {
        const qreal t = value.toReal();
        // Linear between the ends, as the easing is already in t: radius 16 to 20 gives 18 at t =
        // 0.5.
        const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
        view->setShape(
            { QRectF(mix(start.rect.x(), finish.rect.x()), mix(start.rect.y(), finish.rect.y()),
                  mix(start.rect.width(), finish.rect.width()), mix(start.rect.height(), finish.rect.height())),
                mix(start.radius, finish.radius) });
    });
    // Waits for the event loop, so the glide's clock starts after run() has returned.
    QTimer::singleShot(0, glide, [glide] { glide->start(QAbstractAnimation::DeleteWhenStopped); });

    const QPointer<QWidget> window(target);
    // This delay repeats the glide's duration instead of listening for its end, so change both
    // together. The target may be destroyed meanwhile, hence the guarded pointer.
    QTimer::singleShot(300, panel, [panel, window] {
        if (window) {
            window->setWindowOpacity(0);
            fadeIn(window, 120);
        }
        auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(120);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        // Deferred deletion, because the panel owns the animation that is still emitting this
        // signal.
        QObject::connect(fade, &QPropertyAnimation::finished, panel, [panel] {
            if (panel)
                panel->deleteLater();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

} // namespace FoldTransition
