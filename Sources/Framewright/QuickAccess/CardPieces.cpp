/*
 * Paints the small pieces laid over a card: the rim, the ticked notice and the marks of a
 * recording. Both widgets let mouse events through to what lies below and draw on a translucent
 * background. Measuring and painting share their helpers, contentWidth for the notice and
 * badgeFont and badgeRect for the badge, so a change to a font or gap in one must keep the other
 * in step.
 */
#include "Framewright/QuickAccess/CardPieces.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"

#include <QPainter>

namespace QuickAccessRim {

void paint(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape);
    // Twice the width, clipped to the shape: a 1-point line inside the border.
    painter.setPen(QPen(QColor(128, 128, 128, int(0.4 * 255)), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

} // namespace QuickAccessRim

NoticeLabel::NoticeLabel(const QString &text, qreal size, QWidget *parent) : QWidget(parent), m_text(text), m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void NoticeLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

// Width of tick, gap and text on one line. At size 12 the tick takes 10 and the gap 4, so a text
// 50 wide gives 64. The weight must match paintContent, or the centring is off.
qreal NoticeLabel::contentWidth(const QString &text, qreal size, const QFont &base)
{
    QFont f = base;
    f.setPointSizeF(size);
    f.setWeight(QFont::DemiBold);
    return (size - 2) + 4 + QFontMetricsF(f).horizontalAdvance(text);
}

void NoticeLabel::paintContent(
    QPainter &painter, const QRectF &rect, const QString &text, qreal size, const QColor &colour)
{
    QFont f = painter.font();
    f.setPointSizeF(size);
    f.setWeight(QFont::DemiBold);
    const qreal tick = size - 2;
    const qreal width = contentWidth(text, size, painter.font());
    // Centres the content, but never starts left of the rectangle: in a width of 100, content of
    // 60 starts 20 in, while content of 140 starts at the left edge and its text is elided.
    qreal x = rect.center().x() - std::min(width, rect.width()) / 2;
    SymbolIcons::fallbackIcon(QStringLiteral("checkmark"), colour)
        .paint(&painter, QRectF(x, rect.center().y() - tick / 2, tick, tick).toAlignedRect());
    x += tick + 4;
    painter.setFont(f);
    painter.setPen(colour);
    const QRectF textRect(x, rect.top(), rect.right() - x, rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(f).elidedText(text, Qt::ElideRight, textRect.width()));
}

QSize NoticeLabel::sizeHint() const
{
    // The 16 makes room for the 8-point margins that paintEvent leaves on both sides.
    return { int(std::ceil(contentWidth(m_text, m_size, font()))) + 16, int(std::ceil(m_size * 2)) };
}

void NoticeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Half the 0.5-point border falls outside its path, so an inset of 0.25 keeps the whole line
    // within the widget.
    const QRectF plate = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath capsule = GlassShape::capsule().path(plate);
    painter.fillPath(capsule, QColor(0, 0, 0, int(0.66 * 255)));
    painter.setPen(QPen(QColor(255, 255, 255, int(0.16 * 255)), 0.5));
    painter.drawPath(capsule);
    paintContent(painter, plate.adjusted(8, 0, -8, 0), m_text, m_size, Qt::white);
}

RecordingMarks::RecordingMarks(
    const std::optional<QString> &badge, const QuickAccessControls &controls, QWidget *parent)
    : QWidget(parent), m_badge(badge), m_controls(controls)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

QFont RecordingMarks::badgeFont() const
{
    QFont f = Theme::tabular(font());
    f.setPointSizeF(m_controls.captionFont);
    f.setWeight(QFont::DemiBold);
    return f;
}

QRectF RecordingMarks::badgeRect() const
{
    if (!m_badge)
        return {};
    const qreal width = QFontMetricsF(badgeFont()).horizontalAdvance(*m_badge) + 16;
    // QRect::right() and bottom() lie one short of the real edge, hence the 1 added: in a widget
    // 200 wide with an inset of 8, the badge ends at 192.
    return { rect().right() + 1 - m_controls.inset - width,
        rect().bottom() + 1 - m_controls.inset - m_controls.captionHeight, width, m_controls.captionHeight };
}

void RecordingMarks::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool translucent = window() && window()->testAttribute(Qt::WA_TranslucentBackground);
    // QRect::center() is a whole pixel, so the half moves to its middle: a widget 201 wide gives
    // 100, and the circle is centred on 100.5.
    const QRectF circle(rect().center().x() - 19 + 0.5, rect().center().y() - 19 + 0.5, 38, 38);
    GlassBackground::paint(painter, circle, GlassShape::circle(), palette(), translucent);
    SymbolIcons::icon(QStringLiteral("play.fill"))
        .paint(&painter, QRectF(circle.center().x() - 7.5, circle.center().y() - 7.5, 15, 15).toAlignedRect());
    if (!m_badge)
        return;
    const QRectF badge = badgeRect();
    GlassBackground::paint(painter, badge, GlassShape::capsule(), palette(), translucent);
    painter.setFont(badgeFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(badge, Qt::AlignCenter, *m_badge);
}
