/*
 * Paints a capsule push button by hand over QAbstractButton, which supplies the click handling and
 * the down state. The press and release signals and the enter and leave events ask for a repaint,
 * and painting passes the current flags to one colour function. The size comes from the text and
 * font, so a change of weight also sends the layout back to measure.
 */
#include "Framewright/Design/HUDPushButton.h"

#include "Framewright/Design/Theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int buttonHeight = 28;
constexpr int sidePadding = 14;

QColor withAlpha(QColor color, qreal alpha)
{
    // Multiplies the alpha instead of replacing it, so a translucent colour keeps its share: 0.8
    // at 0.5 gives 0.4.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

HUDPushButton::HUDPushButton(const QString &text, bool prominent, QWidget *parent)
    : QAbstractButton(parent), m_prominent(prominent)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    // The flag is already stored by the initialiser; this call is needed for the font that goes
    // with it.
    setProminent(prominent);
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void HUDPushButton::setProminent(bool prominent)
{
    m_prominent = prominent;
    QFont buttonFont = font();
    buttonFont.setPixelSize(13);
    buttonFont.setWeight(prominent ? QFont::DemiBold : QFont::Medium);
    setFont(buttonFont);
    // The weight changes the text's width and with it sizeHint(), which a layout would otherwise
    // keep from before.
    updateGeometry();
    update();
}

QColor HUDPushButton::fillColor(bool prominent, bool pressed, bool hovered, bool enabled, const QPalette &palette)
{
    // Hover and enabled are ignored here; a disabled button is dimmed by the painter's opacity in
    // paintEvent instead.
    if (prominent)
        return withAlpha(Theme::accentInk().resolve(palette), pressed ? 0.85 : 1.0);
    const QColor label = palette.color(QPalette::Active, QPalette::WindowText);
    if (pressed)
        return withAlpha(label, 0.14);
    return withAlpha(label, hovered && enabled ? 0.10 : 0.06);
}

QSize HUDPushButton::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * sidePadding, buttonHeight);
}

void HUDPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const bool pressed = isDown();
    if (pressed) {
        const QPointF centre = QRectF(rect()).center();
        // Moving the origin to the centre and back makes the button shrink evenly, not towards its
        // top-left corner.
        painter.translate(centre);
        painter.scale(0.97, 0.97);
        painter.translate(-centre);
    }
    // The half-pixel inset keeps the antialiased edge inside the widget: 28 high gives a plate of
    // 27 with a radius of 13.5.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(plate, plate.height() / 2, plate.height() / 2);
    painter.fillPath(capsule, fillColor(m_prominent, pressed, m_hovered, isEnabled(), palette()));
    painter.setPen(
        m_prominent ? Theme::onAccent().resolve(palette()) : palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void HUDPushButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HUDPushButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
