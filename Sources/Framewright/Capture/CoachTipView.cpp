#include "Framewright/Capture/CoachTipView.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPushButton.h"
#include "Framewright/Design/Theme.h"
#include "FramewrightCore/Layout/CoachTipLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int sideMargin = 14;
constexpr int endMargin = 12;
constexpr double cornerRadius = 14;

QRectF plateIn(const QRect &rect)
{
    const double margin = CoachTipLayout::panelMargin;
    return QRectF(rect).adjusted(margin, margin, -margin, -margin);
}

} // namespace

namespace CoachTipShape {

QPainterPath path(const QRectF &rect, double notchX, bool pointsDown)
{
    const double pointer = CoachTipLayout::pointerHeight;
    const double half = CoachTipLayout::pointerHalfWidth;
    const QRectF body(
        rect.left(), pointsDown ? rect.top() : rect.top() + pointer, rect.width(), rect.height() - pointer);
    QPainterPath card;
    card.addRoundedRect(body, cornerRadius, cornerRadius);
    // The pointer's base lies a point inside the card, so the two pieces overlap without a seam.
    const double cx = rect.left() + notchX;
    const double base = pointsDown ? body.bottom() - 1 : body.top() + 1;
    const double apex = pointsDown ? rect.bottom() : rect.top();
    QPainterPath triangle;
    triangle.moveTo(cx - half, base);
    triangle.lineTo(cx, apex);
    triangle.lineTo(cx + half, base);
    triangle.closeSubpath();
    QPainterPath shape = card.united(triangle);
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

} // namespace CoachTipShape

CoachTipView::CoachTipView(
    const QString &title, const QString &message, double notchX, bool pointsDown, QWidget *parent)
    : QWidget(parent), m_notchX(notchX), m_pointsDown(pointsDown)
{
    setObjectName(QStringLiteral("coachTip"));
    setFixedWidth(int(CoachTipLayout::calloutWidth + 2 * CoachTipLayout::panelMargin));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);

    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // Linux key names are longer than symbols: a long shortcut wraps rather than leaves the card.
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(4);

    m_message = new QLabel(message);
    m_message->setObjectName(QStringLiteral("message"));
    QFont messageFont = m_message->font();
    messageFont.setPixelSize(13);
    m_message->setFont(messageFont);
    m_message->setWordWrap(true);
    QPalette messagePalette = m_message->palette();
    messagePalette.setColor(QPalette::WindowText, Theme::ink2().resolve(palette()));
    m_message->setPalette(messagePalette);
    column->addWidget(m_message);
    column->addSpacing(10);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    m_gotIt = new HUDPushButton(QStringLiteral("Got It"));
    m_gotIt->setObjectName(QStringLiteral("gotIt"));
    m_gotIt->setFocusPolicy(Qt::NoFocus);
    connect(m_gotIt, &QAbstractButton::clicked, this, &CoachTipView::gotItClicked);
    buttons->addWidget(m_gotIt);
    column->addLayout(buttons);

    setAccessibleName(title + QLatin1String(". ") + message);
    updateMargins();
}

void CoachTipView::setPointer(double notchX, bool pointsDown)
{
    m_notchX = notchX;
    m_pointsDown = pointsDown;
    updateMargins();
    updateWindowMask();
    update();
}

QPainterPath CoachTipView::calloutPath() const
{
    return CoachTipShape::path(plateIn(rect()), m_notchX, m_pointsDown);
}

bool CoachTipView::isTranslucent() const
{
    return window()->testAttribute(Qt::WA_TranslucentBackground);
}

void CoachTipView::updateMargins()
{
    const int margin = int(CoachTipLayout::panelMargin);
    const int pointer = int(CoachTipLayout::pointerHeight);
    layout()->setContentsMargins(margin + sideMargin, margin + endMargin + (m_pointsDown ? 0 : pointer),
        margin + sideMargin, margin + endMargin + (m_pointsDown ? pointer : 0));
}

void CoachTipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF plate = plateIn(rect());
    if (plate.isEmpty())
        return;
    const GlassShape shape = GlassShape::custom(
        [notch = m_notchX, down = m_pointsDown](const QRectF &r) { return CoachTipShape::path(r, notch, down); });
    const bool translucent = isTranslucent();
    if (translucent) {
        const qreal ratio = devicePixelRatioF();
        const QSize plateSize = plate.size().toSize();
        if (m_shadowFor != plateSize || m_shadow.devicePixelRatio() != ratio || m_shadowNotch != m_notchX
            || m_shadowDown != m_pointsDown) {
            m_shadow = GlassBackground::shadowImage(shape.path(QRectF(QPointF(0, 0), plate.size())), plateSize, ratio);
            m_shadowFor = plateSize;
            m_shadowNotch = m_notchX;
            m_shadowDown = m_pointsDown;
        }
        const QMargins room = GlassBackground::shadowMargins(true);
        painter.drawImage(plate.topLeft() - QPointF(room.left(), room.top()), m_shadow);
    }
    GlassBackground::paint(painter, plate, shape, palette(), translucent);
}

void CoachTipView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateWindowMask();
}

void CoachTipView::showEvent(QShowEvent *event)
{
    updateWindowMask();
    QWidget::showEvent(event);
}

void CoachTipView::updateWindowMask()
{
    // Without a compositor the clear margin would be an opaque frame: shape the window to the card.
    QWidget *top = window();
    if (top == this || isTranslucent() || mapTo(top, QPoint(0, 0)) != QPoint(0, 0))
        return;
    top->setMask(QRegion(calloutPath().toFillPolygon().toPolygon()));
}
