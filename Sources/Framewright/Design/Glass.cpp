/*
 * Draws a widget's content on a plate of a chosen outline, with a blurred shadow where the window
 * is translucent and a window mask where it is not. A GlassShape turns a rectangle into a path,
 * and the same path serves the plate, its shadow and the mask. GlassFrame asks its current window
 * whether it is translucent, and from that follow the layout margins, the plate's rectangle and
 * the painting. The answer can change when the frame moves to another window, so the margins are
 * worked out again on reparenting and on showing.
 */
#include "Framewright/Design/Glass.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace {

constexpr qreal shadowRadius = 16;
constexpr qreal shadowOffsetY = 6;
constexpr qreal shadowOpacity = 0.18;
constexpr qreal plateOpacity = 0.88;
constexpr qreal hairlineOpacity = 0.1;
constexpr qreal hairlineWidth = 0.5;

// One pass of a box blur along rows (or, transposed, columns) of an 8-bit alpha image.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    const int width = image.width();
    const int height = image.height();
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    // The window is centred on a pixel and so has an odd width: radius 8 averages 17 pixels.
    const int window = 2 * radius + 1;
    // The blur writes back into the image, so each line is copied first; otherwise later averages
    // would read pixels already blurred.
    std::vector<uchar> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> uchar & { return horizontal ? image.scanLine(line)[i] : image.scanLine(i)[line]; };
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = at(i);
        int sum = 0;
        // Pixels beyond either end count as 0 while the divisor stays the full window, so the
        // alpha falls off towards the image's edge.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= source[size_t(out)];
            if (in < length)
                sum += source[size_t(in)];
        }
    }
}

} // namespace

GlassShape GlassShape::capsule()
{
    GlassShape shape;
    shape.m_path = [](const QRectF &rect) {
        QPainterPath path;
        // Half the shorter side rounds the ends in either orientation: 100 × 32 gets a radius of
        // 16, and so does 32 × 100.
        const qreal radius = qMin(rect.width(), rect.height()) / 2;
        path.addRoundedRect(rect, radius, radius);
        return path;
    };
    return shape;
}

GlassShape GlassShape::roundedRect(qreal radius)
{
    GlassShape shape;
    shape.m_path = [radius](const QRectF &rect) {
        QPainterPath path;
        // The radius is cut to half the shorter side, so 20 on a plate 24 high becomes 12.
        const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
        path.addRoundedRect(rect, r, r);
        return path;
    };
    return shape;
}

GlassShape GlassShape::circle()
{
    GlassShape shape;
    shape.m_path = [](const QRectF &rect) {
        QPainterPath path;
        // In a rectangle that is not square, the circle takes the shorter side and sits in the
        // middle.
        const qreal side = qMin(rect.width(), rect.height());
        path.addEllipse(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
        return path;
    };
    return shape;
}

GlassShape GlassShape::custom(std::function<QPainterPath(const QRectF &)> path)
{
    GlassShape shape;
    shape.m_path = std::move(path);
    return shape;
}

QPainterPath GlassShape::path(const QRectF &rect) const
{
    // A default-made shape, or a custom one given an empty function, has an empty path, so nothing
    // is filled or outlined.
    return m_path ? m_path(rect) : QPainterPath();
}

namespace GlassBackground {

QMargins shadowMargins(bool translucent)
{
    if (!translucent)
        return {};
    const int r = int(shadowRadius);
    const int dy = int(shadowOffsetY);
    // The offset moves room from the top to the bottom: 16 on the left and right, 10 above and 22
    // below. The height added stays at twice the radius.
    return QMargins(r, r - dy, r, r + dy);
}

QImage shadowImage(const QPainterPath &platePath, const QSize &plateSize, qreal devicePixelRatio)
{
    const QMargins margins = shadowMargins(true);
    const QSize logical = plateSize.grownBy(margins);
    QImage alpha(logical * devicePixelRatio, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        // In logical units, since the scale is already set. The silhouette lands at (16, 16), 6
        // below the place of the plate itself at (16, 10). The painter's block ends before the
        // blur touches the pixels directly.
        painter.translate(margins.left(), margins.top() + shadowOffsetY);
        painter.fillPath(platePath, QColor(0, 0, 0, 255));
    }
    // Three box passes of radius sigma come close to a Gaussian blur of that sigma; a shadow's
    // radius is twice its sigma.
    const int sigma = qMax(1, int(std::lround(shadowRadius / 2 * devicePixelRatio)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, sigma, true);
        boxBlur(alpha, sigma, false);
    }
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.setOpacity(shadowOpacity);
        painter.drawImage(0, 0, alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // Set only after the painting above, which copies device pixel for device pixel; with the
    // ratio set earlier, the alpha image would be drawn enlarged.
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}

void paint(QPainter &painter, const QRectF &plate, const GlassShape &shape, const QPalette &palette, bool translucent)
{
    const QPainterPath path = shape.path(plate);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette.color(QPalette::Active, QPalette::Window);
    // An opaque window keeps the palette's own alpha, as there is nothing to show through.
    if (translucent)
        fill.setAlphaF(float(plateOpacity));
    painter.fillPath(path, fill);
    QColor edge = palette.color(QPalette::Active, QPalette::WindowText);
    edge.setAlphaF(float(hairlineOpacity));
    painter.setPen(QPen(edge, hairlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace GlassBackground

GlassFrame::GlassFrame(const GlassShape &shape, QWidget *content, QWidget *parent) : QWidget(parent), m_shape(shape)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        setContent(content);
}

void GlassFrame::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    // The frame disposes of the content it held. Deletion waits for the event loop, so content may
    // be replaced from within one of its own signal handlers.
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content)
        layout()->addWidget(m_content);
    updateLayoutMargins();
}

bool GlassFrame::isTranslucent() const
{
    return window()->testAttribute(Qt::WA_TranslucentBackground);
}

QRect GlassFrame::plateRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

void GlassFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect plate = plateRect();
    if (plate.isEmpty())
        return;
    if (isTranslucent()) {
        const qreal ratio = devicePixelRatioF();
        // The shape is fixed at construction, so size and pixel ratio are enough to key the cached
        // shadow. The stored size starts out invalid, which makes the first translucent paint
        // build the image.
        if (m_shadowFor != plate.size() || m_shadow.devicePixelRatio() != ratio) {
            m_shadow
                = GlassBackground::shadowImage(m_shape.path(QRectF(QPointF(0, 0), plate.size())), plate.size(), ratio);
            m_shadowFor = plate.size();
        }
        // The image includes the shadow's margins, so it starts at the frame's corner and not at
        // the plate's: a plate of 100 × 40 has an image of 132 × 72 points.
        painter.drawImage(QPointF(0, 0), m_shadow);
    }
    GlassBackground::paint(painter, QRectF(plate), m_shape, palette(), isTranslucent());
}

bool GlassFrame::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        updateLayoutMargins();
    return QWidget::event(event);
}

void GlassFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateWindowMask();
}

void GlassFrame::showEvent(QShowEvent *event)
{
    // When an ancestor is moved into another window, this frame gets no ParentChange of its own,
    // so the margins are brought up to date here.
    updateLayoutMargins();
    updateWindowMask();
    QWidget::showEvent(event);
}

void GlassFrame::updateLayoutMargins()
{
    layout()->setContentsMargins(shadowMargins());
}

void GlassFrame::updateWindowMask()
{
    // Without a compositor the window cannot be see-through: shape it to the plate instead, so that
    // rounded corners stay rounded.
    QWidget *top = window();
    // The mask applies to the whole window, so it is set only when the frame covers that window
    // exactly; otherwise it would cut away neighbouring widgets.
    if (top == this || isTranslucent() || mapTo(top, QPoint(0, 0)) != QPoint(0, 0) || size() != top->size())
        return;
    const QPainterPath path = m_shape.path(QRectF(rect()));
    top->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

GlassFrame *glass(QWidget *content, const GlassShape &shape)
{
    return new GlassFrame(shape, content);
}
