/*
 * Draws the panel's picture with a ring that fades in for the offered look, and a button that
 * looks like a link. A new image can change the box, so setImage tells the layout and places the
 * ring again; painting and ring placement both start from boxRect. setLook moves the ring's
 * opacity, at once under reduced motion and otherwise by a 300 ms fade. The button repaints from
 * its hover and press flags.
 */
#include "Framewright/Search/SearchThumbnail.h"

#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr qreal boxWidth = 96;
constexpr qreal boxHeight = 72;
// sizeHint, boxRect and resizeEvent all use this margin; if they differed, the ring would be cut
// off or sit off centre.
constexpr int ringOutset = 3;
constexpr qreal ringAlpha = 0.55;

} // namespace

SearchThumbnail::SearchThumbnail(QWidget *parent) : QWidget(parent), m_reduceMotion(&Motion::reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ring = new IntelligenceRing(GlassShape::roundedRect(11), 2, false, this);
    m_ringOpacity = new QGraphicsOpacityEffect(m_ring);
    m_ringOpacity->setOpacity(0);
    m_ring->setGraphicsEffect(m_ringOpacity);
    m_ring->hide();
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(300);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_ringOpacity->setOpacity(value.toReal()); });
    // The look is read when the fade ends, so the ring stays after a fade in and hides after a
    // fade out.
    connect(m_fade, &QVariantAnimation::finished, this, [this] { m_ring->setVisible(m_look == Look::offered); });
}

QSize SearchThumbnail::fittedSize(const QSize &pixels)
{
    // A null image has the size 0 × 0, which the scale below would divide by.
    if (pixels.width() < 1 || pixels.height() < 1)
        return QSize(int(boxWidth), int(boxHeight));
    const qreal w = pixels.width();
    const qreal h = pixels.height();
    // The smaller scale keeps both sides within the box: 1920 × 1080 gives min(0.05, 0.067) = 0.05
    // and so 96 × 54. Small pictures are scaled up in the same way.
    const qreal s = std::min(boxWidth / w, boxHeight / h);
    // The lower bounds give up the proportions of long, thin pictures: 2000 × 100 at 0.048 would
    // be 4.8 tall and gets 96 × 28.
    return QSize(int(std::round(std::max(s * w, 36.0))), int(std::round(std::max(s * h, 28.0))));
}

void SearchThumbnail::setImage(const QImage &image)
{
    m_image = image;
    updateGeometry();
    // The box can change while the widget keeps its size, and then Qt sends no resize event. The
    // null argument does no harm because resizeEvent never reads it.
    resizeEvent(nullptr);
    update();
}

void SearchThumbnail::setLook(Look look)
{
    if (look == m_look)
        return;
    m_look = look;
    const qreal target = look == Look::offered ? ringAlpha : 0.0;
    m_fade->stop();
    if (m_reduceMotion()) {
        m_ringOpacity->setOpacity(target);
        m_ring->setVisible(look == Look::offered);
        return;
    }
    // Needed in both directions: a fade in starts from a hidden ring, and finished hides it again
    // after a fade out.
    m_ring->show();
    m_fade->setStartValue(m_ringOpacity->opacity());
    m_fade->setEndValue(target);
    m_fade->start();
}

qreal SearchThumbnail::ringOpacity() const
{
    return m_ring->isVisible() ? m_ringOpacity->opacity() : 0.0;
}

void SearchThumbnail::setReduceMotionSource(std::function<bool()> source)
{
    m_reduceMotion = source;
    m_ring->setReduceMotionSource(std::move(source));
}

// The height is 72 + 6 = 78 for every picture, so only the width follows the image; a 36 wide box
// gives 42 × 78.
QSize SearchThumbnail::sizeHint() const
{
    // The box sits at the top of a column as tall as the tallest box; the ring needs room around it.
    return QSize(boxSize().width() + 2 * ringOutset, int(boxHeight) + 2 * ringOutset);
}

QRect SearchThumbnail::boxRect() const
{
    return QRect(QPoint(ringOutset, ringOutset), boxSize());
}

void SearchThumbnail::resizeEvent(QResizeEvent *)
{
    m_ring->setGeometry(boxRect().adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset));
}

void SearchThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = boxRect();
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.save();
    // The clip rounds the picture's corners and cuts its overflow; restore lifts it before the
    // edge is drawn.
    painter.setClipPath(shape);
    // This backing shows when there is no image, and through the transparent parts of one.
    painter.fillRect(box, Theme::raised().resolve(palette()));
    if (!m_image.isNull()) {
        // Fill the box keeping the aspect ratio; what overflows is cut off.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // In a 96 × 28 box, a 2000 × 100 picture is scaled to 560 × 28 and centred, which cuts 232
        // off each side.
        const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, m_image);
    }
    painter.restore();
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.14f);
    painter.setPen(QPen(edge, 0.5));
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width of 0.5 is taken off each side, so the whole line falls inside the box.
    painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
}

// --- Link button

SearchLinkButton::SearchLinkButton(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SearchLinkButton::linkFont() const
{
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    font.setUnderline(true);
    return font;
}

QSize SearchLinkButton::sizeHint() const
{
    const QFontMetrics metrics(linkFont());
    return QSize(metrics.horizontalAdvance(m_text) + 2, metrics.height());
}

void SearchLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_pressed ? 0.6 : 1.0);
    painter.setFont(linkFont());
    painter.setPen(m_hovering ? palette().color(QPalette::WindowText) : Theme::ink2().resolve(palette()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

void SearchLinkButton::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void SearchLinkButton::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

void SearchLinkButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void SearchLinkButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // Qt sends the release to the pressed widget even when the pointer has left it, so dragging
    // off before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}
