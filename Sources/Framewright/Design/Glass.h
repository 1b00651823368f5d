#pragma once

#include <QImage>
#include <QMargins>
#include <QPainterPath>
#include <QWidget>

#include <functional>

// The outline of a glass surface.
class GlassShape
{
public:
    static GlassShape capsule();
    static GlassShape roundedRect(qreal radius);
    static GlassShape circle();
    static GlassShape custom(std::function<QPainterPath(const QRectF &)> path);

    QPainterPath path(const QRectF &rect) const;

private:
    std::function<QPainterPath(const QRectF &)> m_path;
};

// The glass look of floating controls. X11 has no blur behind windows: where a compositor runs the
// plate is translucent, with a hairline edge and a soft painted shadow; where none runs it is an
// opaque plate in the window's colour, and the window is shaped to the plate.
namespace GlassBackground {

// Room that the shadow needs around the plate (only when translucent).
QMargins shadowMargins(bool translucent);

// Paints shadow, plate and hairline for a plate rectangle inside the painter's device.
void paint(QPainter &painter, const QRectF &plate, const GlassShape &shape, const QPalette &palette, bool translucent);

// The shadow of a shape: black at opacity 0.18, blurred with a radius of 16 points, 6 points down;
// an image of the plate's size plus shadowMargins(true), at the device pixel ratio.
QImage shadowImage(const QPainterPath &platePath, const QSize &plateSize, qreal devicePixelRatio);

} // namespace GlassBackground

// A widget that holds one content widget on a glass plate.
class GlassFrame : public QWidget
{
    Q_OBJECT

public:
    explicit GlassFrame(const GlassShape &shape, QWidget *content = nullptr, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    void setContent(QWidget *content);

    // Translucent when its window is (HUDPanel makes its windows translucent where a compositor runs).
    bool isTranslucent() const;
    // The plate inside the frame (the frame minus the shadow's room).
    QRect plateRect() const;
    QMargins shadowMargins() const { return GlassBackground::shadowMargins(isTranslucent()); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateLayoutMargins();
    void updateWindowMask();

    GlassShape m_shape;
    QWidget *m_content = nullptr;
    QImage m_shadow;
    QSize m_shadowFor;
};

// Puts a widget on a glass plate of the given shape.
GlassFrame *glass(QWidget *content, const GlassShape &shape);
