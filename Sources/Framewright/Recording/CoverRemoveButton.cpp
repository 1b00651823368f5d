/*
 * Paints a small round glass button with a cross and emits pressed() when the left button is
 * released inside the circle. Entering and leaving flip m_hovered and ask for a repaint, and the
 * paint code reads that flag to add a tint.
 */
#include "Framewright/Recording/CoverRemoveButton.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/SymbolIcons.h"

#include <QMouseEvent>
#include <QPainter>

CoverRemoveButton::CoverRemoveButton(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setToolTip(QStringLiteral("Remove this cover"));
    setAccessibleName(QStringLiteral("Remove cover"));
    setCursor(Qt::ArrowCursor);
}

void CoverRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto *panel = qobject_cast<HUDPanel *>(window());
    const bool translucent = panel && panel->isTranslucent();
    // 4 points of room round a 20-point circle.
    const QRectF plate(4, 4, 20, 20);
    GlassBackground::paint(painter, plate, GlassShape::circle(), palette(), translucent);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::WindowText).lighter(100));
        painter.setOpacity(0.12);
        painter.drawEllipse(plate);
        // The cross is drawn with the same painter, so the 0.12 of the hover tint must not carry
        // over to it.
        painter.setOpacity(1);
    }
    const QIcon icon = SymbolIcons::fallbackIcon(QStringLiteral("xmark"), palette().color(QPalette::WindowText));
    icon.paint(&painter, QRectF(plate.center() - QPointF(5, 5), QSizeF(10, 10)).toRect());
}

// Centre 14,14 and radius 10 match the painted plate, so the two must change together. A release
// at 24,14 counts, while one at 22,22 is about 11.3 away and does nothing.
void CoverRemoveButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The hit area is the circle.
    if (event->button() == Qt::LeftButton && QLineF(event->position(), QPointF(14, 14)).length() <= 10)
        Q_EMIT pressed();
}

void CoverRemoveButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void CoverRemoveButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}
