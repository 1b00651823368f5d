/*
 * Draws a push button as a rounded accent plate with a centred label, using its own painting
 * instead of the style's. Hover events set m_hovered and ask for a repaint, and paintEvent() turns
 * that and the pressed state into the plate's opacity.
 */
#include "Framewright/Permissions/InkButton.h"

#include "Framewright/Design/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 12;
constexpr int plateMinimumWidth = 56;
constexpr int plateMinimumHeight = 24;
constexpr qreal cornerRadius = 6;

} // namespace

InkButton::InkButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    QFont labelFont = font();
    labelFont.setPixelSize(13);
    setFont(labelFont);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
}

QSize InkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A label 20 wide needs 20 + 24 = 44 and gets the minimum of 56; one 60 wide gets 84.
    const int width = std::max(plateMinimumWidth, metrics.horizontalAdvance(text()) + 2 * horizontalPadding);
    const int height = std::max(plateMinimumHeight, metrics.height() + 8);
    return { width, height };
}

qreal InkButton::plateOpacity(bool pressed, bool hovered)
{
    // Pressed wins over hovered, as the pointer is usually over a button being pressed.
    if (pressed)
        return 0.8;
    return hovered ? 0.9 : 1.0;
}

bool InkButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovered = true;
        update();
        break;
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void InkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(buttonOpacity(isEnabled()));
    QPainterPath plate;
    // The half-pixel inset keeps the one-pixel focus line inside the widget.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.save();
    // The two opacities multiply, and restore() then brings back the button's own, so the label
    // does not lighten with the plate.
    painter.setOpacity(painter.opacity() * plateOpacity(isDown(), m_hovered && isEnabled()));
    painter.fillPath(plate, Theme::accentInk().resolve(palette()));
    painter.restore();
    if (hasFocus()) {
        painter.setPen(QPen(Theme::onAccent().resolve(palette()), 1, Qt::DotLine));
        painter.drawPath(plate);
    }
    painter.setPen(Theme::onAccent().resolve(palette()));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
