/*
 * Paints a capsule button whose colours come from pure functions of a small state value, and keeps
 * the widgets laid inside it in the same label colour. Setters and mouse events change the flags
 * and ask for a repaint, and paintEvent gathers them through state(). Hover is kept twice: as a
 * flag that flips at once and as a progress value that an animation moves between 0 and 1, which
 * paintEvent uses to blend two plates. Whatever changes the label colour must also reach
 * colourChildren, since children draw from their own palettes.
 */
#include "Framewright/Design/HUDButton.h"

#include "Framewright/Design/Theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int horizontalPadding = 12;
constexpr int minimumButtonWidth = 36;
constexpr int minimumButtonHeight = 32;
constexpr int fontPixels = 13;
constexpr int iconPixels = 16;
constexpr int iconSpacing = 6;

QColor withAlpha(QColor color, qreal alpha)
{
    // Multiplies the colour's own alpha instead of replacing it: a label colour at 0.5 asked for
    // 0.12 comes out at 0.06.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor primaryLabel(const QPalette &palette)
{
    // The Active group is read whatever the window's state, so the colours hold when another
    // window is active.
    return palette.color(QPalette::Active, QPalette::WindowText);
}

} // namespace

namespace HUDButtonStyle {

QColor plateColor(const State &state, const QPalette &palette)
{
    // Hover plays no part in this rule or the next two, so for a prominent, switched-on or pressed
    // button both ends of the hover blend are the same colour.
    if (state.prominent)
        return withAlpha(Theme::accentInk().resolve(palette), state.pressed ? 0.85 : 1.0);
    if (state.isOn)
        return withAlpha(palette.color(QPalette::Active, QPalette::Base), 0.92);
    if (state.pressed)
        return withAlpha(primaryLabel(palette), 0.12);
    if (state.filled)
        return withAlpha(primaryLabel(palette), state.hovered ? 0.1 : 0.06);
    if (state.hovered)
        return withAlpha(primaryLabel(palette), 0.07);
    return Qt::transparent;
}

QColor labelColor(const State &state, const std::optional<QColor> &tint, const QPalette &palette)
{
    if (state.prominent)
        return Theme::onAccent().resolve(palette);
    // A tint counts only off the prominent plate, where the label must contrast with the accent.
    return tint.value_or(primaryLabel(palette));
}

qreal scale(const State &state)
{
    return state.pressed ? 0.97 : 1.0;
}

} // namespace HUDButtonStyle

HUDButton::HUDButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    QFont buttonFont = font();
    buttonFont.setPixelSize(fontPixels);
    buttonFont.setWeight(QFont::Medium);
    setFont(buttonFont);
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(150);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverProgress = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void HUDButton::setOn(bool on)
{
    // The label colour does not depend on this flag, so the children need no new colours, unlike
    // in setProminent.
    m_isOn = on;
    update();
}

void HUDButton::setProminent(bool prominent)
{
    m_prominent = prominent;
    QFont buttonFont = font();
    buttonFont.setWeight(prominent ? QFont::DemiBold : QFont::Medium);
    setFont(buttonFont);
    colourChildren();
    // The heavier weight can make the text wider, so the layout has to ask for the size hint
    // again.
    updateGeometry();
    update();
}

void HUDButton::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

void HUDButton::colourChildren()
{
    const QColor label = HUDButtonStyle::labelColor(state(), std::nullopt, palette());
    // A label inside a button draws in ButtonText (it inherits the button's roles), a key cap in
    // WindowText: both take the label colour.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Only direct children are set; widgets deeper down inherit through them.
        QPalette inside = child->palette();
        // Matching colours are not enough: they may be merely inherited, and would then follow the
        // button's palette. Both roles must also be set on the child itself. Skipping a child that
        // has them spares it a needless palette change.
        if (inside.color(QPalette::WindowText) == label && inside.color(QPalette::ButtonText) == label
            && inside.isBrushSet(QPalette::Active, QPalette::WindowText)
            && inside.isBrushSet(QPalette::Active, QPalette::ButtonText))
            continue;
        inside.setColor(QPalette::WindowText, label);
        inside.setColor(QPalette::ButtonText, label);
        child->setPalette(inside);
    }
}

bool HUDButton::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    // A child put in after the colours were chosen takes them before it first shows.
    if (event->type() == QEvent::ChildPolished)
        colourChildren();
    return handled;
}

void HUDButton::changeEvent(QEvent *event)
{
    // A new palette (the appearance switched) gives the label a new colour.
    if (event->type() == QEvent::PaletteChange)
        colourChildren();
    QAbstractButton::changeEvent(event);
}

HUDButtonStyle::State HUDButton::state() const
{
    // Filled by position, so the order must follow the fields of State: on, prominent, filled,
    // pressed, hovered.
    return { m_isOn, m_prominent, m_filled, isDown(), m_hovered };
}

QSize HUDButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    // The gap is added only between an icon and a text. A text 40 wide with an icon gives 40 + 16
    // + 6 + 24 = 86; an icon alone gives 40; a text 5 wide is raised to the minimum of 36.
    if (!icon().isNull())
        width += iconPixels + (text().isEmpty() ? 0 : iconSpacing);
    return QSize(qMax(minimumButtonWidth, width + 2 * horizontalPadding), qMax(minimumButtonHeight, metrics.height()));
}

void HUDButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HUDButtonStyle::State current = state();
    const qreal factor = HUDButtonStyle::scale(current);
    const QPointF center = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the button shrink about its middle: at 0.97,
    // a plate 100 wide loses 1.5 on each side.
    painter.translate(center);
    painter.scale(factor, factor);
    painter.translate(-center);

    // Hover fades in: blend between the resting plate and the hovered one.
    HUDButtonStyle::State resting = current;
    resting.hovered = false;
    HUDButtonStyle::State hovering = current;
    hovering.hovered = true;
    const QColor from = HUDButtonStyle::plateColor(resting, palette());
    const QColor to = HUDButtonStyle::plateColor(hovering, palette());
    const qreal t = m_hoverProgress;
    // Each channel, alpha included, moves in a straight line: a filled plate halfway through the
    // fade has alpha 0.08, between 0.06 and 0.1.
    QColor plate = QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t), float(from.blueF() + (to.blueF() - from.blueF()) * t),
        float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
    // Transparent is black with no alpha, so blending from it would darken the colour on the way.
    // The hovered colour is kept and only its alpha grows: 0.035 halfway to 0.07.
    if (from.alpha() == 0)
        plate = QColor::fromRgbF(to.redF(), to.greenF(), to.blueF(), float(to.alphaF() * t));
    QPainterPath capsule;
    const QRectF r = QRectF(rect());
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, plate);

    const QColor label = HUDButtonStyle::labelColor(current, std::nullopt, palette());
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    const int contentWidth = textWidth + (hasIcon ? iconPixels + (textWidth ? iconSpacing : 0) : 0);
    // Icon, gap and text are centred as one block, with x as its left edge.
    qreal x = r.center().x() - contentWidth / 2.0;
    if (hasIcon) {
        QPixmap pixmap = icon().pixmap(
            QSize(iconPixels, iconPixels), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        QPainter tintPainter(&pixmap);
        // SourceIn keeps the icon's alpha and replaces its colours, so any icon takes the label
        // colour. The fill touches only the pixmap made for this paint.
        tintPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tintPainter.fillRect(pixmap.rect(), label);
        tintPainter.end();
        painter.drawPixmap(QPointF(x, r.center().y() - iconPixels / 2.0), pixmap);
        x += iconPixels + iconSpacing;
    }
    if (textWidth) {
        painter.setPen(label);
        painter.setFont(font());
        // The advance is rounded to whole pixels, so one more is allowed to keep the last glyph
        // from being clipped.
        painter.drawText(QRectF(x, r.top(), textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void HUDButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void HUDButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

bool HUDButton::hitButton(const QPoint &pos) const
{
    // The outline is the painted capsule at full size, so clicks in the cut-off corners miss,
    // while the shrinking of a pressed button does not move its edge away from the pointer.
    QPainterPath capsule;
    const QRectF r = QRectF(rect());
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    // Tests the middle of the pixel: in a button of 36 × 32, position (0, 0) becomes (0.5, 0.5),
    // about 22 from the corner's centre and so outside its radius of 16.
    return capsule.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void HUDButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation->stop();
    // Starting from the progress reached so far avoids a jump when the pointer turns back: leaving
    // at 0.4 fades from 0.4 to 0, not from 1.
    m_hoverAnimation->setStartValue(m_hoverProgress);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}
