/*
 * Paints a display's still, dimmed except for the highlighted rectangle, and turns mouse and key
 * events into signals. It decides nothing about targets: the highlight is set from outside, in the
 * overlay's own coordinates. Without a still the background is black, and without a highlight the
 * whole overlay is dimmed.
 */
#include "Framewright/Selection/WindowPickerOverlay.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Selection/KeyboardHold.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr qreal baseRadius = 10;
constexpr qreal fullScreenInset = 4;

QPainterPath cameraPath(const QRectF &box)
{
    // A body with a raised viewfinder and a round lens cut out of it.
    QPainterPath body;
    // In a box 16 high the body starts 3.52 down and the viewfinder reaches 4.8 down. That overlap
    // lets united join them into one outline.
    const QRectF shell(box.left(), box.top() + box.height() * 0.22, box.width(), box.height() * 0.78);
    body.addRoundedRect(shell, 3, 3);
    QPainterPath finder;
    finder.addRoundedRect(
        QRectF(box.left() + box.width() * 0.3, box.top(), box.width() * 0.4, box.height() * 0.3), 2, 2);
    QPainterPath lens;
    const qreal r = box.height() * 0.24;
    lens.addEllipse(shell.center() + QPointF(0, 0.5), r, r);
    return body.united(finder).subtracted(lens);
}

} // namespace

WindowPickerOverlay::WindowPickerOverlay(quint32 displayID, const QImage &still, CapturePlatform *platform)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::NoDropShadowWindowHint)
    , m_displayID(displayID)
    , m_still(still)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt does not clear the background first, so paintEvent has to cover the whole rectangle
    // itself, with the still or with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is down, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(cameraCursor());
    m_keyboard = new KeyboardHold(this, platform, this);
}

WindowPickerOverlay::~WindowPickerOverlay()
{
    // The keyboard is held for this widget, so it is let go before the widget is taken apart.
    m_keyboard->release();
}

void WindowPickerOverlay::setHighlight(const std::optional<QRectF> &highlight)
{
    // The controller passes the highlight to all overlays at each change; an equal value needs no
    // repaint.
    if (highlight == m_highlight)
        return;
    m_highlight = highlight;
    update();
}

void WindowPickerOverlay::present(const QRect &geometry)
{
    setGeometry(geometry);
    show();
    raise();
}

void WindowPickerOverlay::takeKeyboard()
{
    m_keyboard->take();
}

void WindowPickerOverlay::releaseKeyboard()
{
    m_keyboard->release();
}

bool WindowPickerOverlay::holdsKeyboard() const
{
    return m_keyboard->holds();
}

QCursor WindowPickerOverlay::cameraCursor()
{
    constexpr int side = 34;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(side / 2.0 - 10, side / 2.0 - 8, 20, 16);
    const QPainterPath camera = cameraPath(box);
    // Eight dark copies, each shifted by 1.3 pixels in steps of 45 degrees, form a rim that keeps
    // the white camera visible on bright stills. The white shape goes on last, over their middle.
    for (int step = 0; step < 8; ++step) {
        const double a = step * std::numbers::pi / 4;
        painter.fillPath(camera.translated(1.3 * std::cos(a), 1.3 * std::sin(a)), QColor(0, 0, 0, 178));
    }
    painter.fillPath(camera, Qt::white);
    painter.end();
    // The hot spot is the middle of the pixmap, at 17, 17.
    return QCursor(pixmap, side / 2, side / 2);
}

void WindowPickerOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    if (!m_still.isNull())
        painter.drawImage(bounds, m_still);
    else
        painter.fillRect(bounds, Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_highlight) {
        painter.fillRect(bounds, Theme::dim());
        return;
    }
    QRectF r = *m_highlight;
    // The frame is drawn outside the highlight, so one that fills the overlay would have its frame
    // cut off. The inset of 4 leaves room for the 3.5 that the two strokes take.
    if (r.contains(bounds))
        r = bounds.adjusted(fullScreenInset, fullScreenInset, -fullScreenInset, -fullScreenInset);
    // The radius stays within half the shorter side: a highlight 12 wide gets 6 instead of 10.
    const qreal radius = std::min({ r.width() / 2, r.height() / 2, baseRadius });
    QPainterPath dimmed;
    // Under the odd-even rule the area inside both shapes is left unfilled, so the still shows
    // through at full brightness there. A highlight on another display lies outside the widget and
    // is clipped, leaving this one fully dimmed.
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(bounds);
    dimmed.addRoundedRect(r, radius, radius);
    painter.fillPath(dimmed, Theme::dim());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::frame(), 3));
    // A pen is centred on its path, so moving the path out by 1.5 puts the 3 wide stroke from 0 to
    // 3 outside the highlight. The thin dark line that follows covers 3 to 3.5.
    painter.drawRoundedRect(r.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    painter.setPen(QPen(QColor(0, 0, 0, 77), 0.5));
    painter.drawRoundedRect(r.adjusted(-3.25, -3.25, 3.25, 3.25), radius + 3.25, radius + 3.25);
}

void WindowPickerOverlay::mouseMoveEvent(QMouseEvent *)
{
    // The signal carries no position; the controller reads the pointer in desktop coordinates
    // itself.
    Q_EMIT pointerMoved();
}

void WindowPickerOverlay::enterEvent(QEnterEvent *)
{
    // The pointer can arrive from another display, so entering counts as motion.
    Q_EMIT pointerMoved();
}

void WindowPickerOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(event->modifiers());
    else if (event->button() == Qt::RightButton)
        Q_EMIT cancelled();
}

void WindowPickerOverlay::keyPressEvent(QKeyEvent *event)
{
    // Only Space and Escape mean something here; Return, Tab and letters do nothing.
    if (event->key() == Qt::Key_Space)
        Q_EMIT areaRequested();
    else if (event->key() == Qt::Key_Escape)
        Q_EMIT cancelled();
    event->accept();
}
