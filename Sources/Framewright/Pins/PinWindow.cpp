/*
 * Shows one image in a frameless window and handles its moving, resizing, zooming, fading and
 * closing. Lock, opacity, hover and drag state live in the model; the strip's signals and the
 * hover tracker change it, and the window then repaints or recomputes whether the strip shows. A
 * left press starts either a resize or a possible move, kept in two optionals that the release
 * clears. Geometry changes from resizing and zooming are computed by PinGeometry from the image's
 * aspect and the available screen size.
 */
#include "Framewright/Pins/PinWindow.h"

#include "Framewright/Design/FloatingHintsKeeper.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Pins/PinGeometry.h"
#include "Framewright/Pins/PinModel.h"
#include "Framewright/Pins/PinStrip.h"
#include "Framewright/QuickAccess/HoverTracker.h"
#include "Platform/Keys/FirstPresses.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int longestSide = 16384;
constexpr qreal radius = 10;

QPainterPath plate(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

PinWindow::PinWindow(const QImage &image, const QRect &frame)
    : QWidget(nullptr), m_image(image), m_aspect(PinGeometry::aspect(image.size())), m_model(new PinModel(this))
{
    // Translucency is chosen before the native window exists: X11 picks the visual at creation.
    if (FloatingWindowHints::compositorRunning())
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the last pin must not count as closing the application's last window, which would
    // end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    new FloatingHintsKeeper(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setWindowTitle(QStringLiteral("Pin"));
    // Without tracking, moves arrive only while a button is held and updateCursor() would not run
    // on plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Just the copy used for painting is reduced; m_image keeps its full size for copy(). An image
    // of 32768 by 8192 is shown from one of 16384 by 4096. Smaller images share their pixels with
    // m_image.
    m_shown = image.width() > longestSide || image.height() > longestSide
        ? image.scaled(QSize(longestSide, longestSide), Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;

    m_strip = new PinStrip(*m_model, this);
    // The effect fades the strip with all its children as one. It starts at 0 with the strip
    // hidden, the state updateStripVisibility() expects before the first fade.
    m_stripOpacity = new QGraphicsOpacityEffect(m_strip);
    m_stripOpacity->setOpacity(0);
    m_strip->setGraphicsEffect(m_stripOpacity);
    m_strip->hide();
    connect(m_strip, &PinStrip::closeRequested, this, &QWidget::close);
    connect(m_strip, &PinStrip::copyRequested, this, &PinWindow::copy);
    connect(m_strip, &PinStrip::lockToggled, this, &PinWindow::toggleLock);
    connect(m_strip, &PinStrip::opacityChosen, this, &PinWindow::setOpacity);
    connect(m_strip, &PinStrip::editingOpacity, this, [this](bool editing) {
        m_model->setAdjustingOpacity(editing);
        updateStripVisibility();
    });
    auto *hover = new HoverTracker(this);
    connect(hover, &HoverTracker::hoverChanged, this, [this](bool inside) {
        m_model->setHovering(inside);
        updateStripVisibility();
    });
    setGeometry(frame);
}

PinWindow::~PinWindow() = default;

void PinWindow::copy()
{
    QGuiApplication::clipboard()->setImage(m_image);
}

// The scaled pixmap stays valid, since opacity is applied while painting.
void PinWindow::setOpacity(double opacity)
{
    m_model->setOpacity(opacity);
    update();
    updateStripVisibility();
}

void PinWindow::toggleLock()
{
    m_model->setLocked(!m_model->locked());
    // A resize cursor left over from hovering would otherwise stay on a pin that can no longer be
    // resized until the pointer moves.
    if (m_model->locked())
        unsetCursor();
}

void PinWindow::showInFront()
{
    if (isVisible())
        raise();
    else
        show();
}

void PinWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const QPainterPath path = plate(bounds.adjusted(0.25, 0.25, -0.25, -0.25));
    const bool translucent = testAttribute(Qt::WA_TranslucentBackground);
    if (!translucent) {
        // Without a compositor nothing beneath shows through: a faded image blends with this plate.
        painter.fillRect(bounds, palette().color(QPalette::Window));
    }
    // The cache is kept in device pixels: a 400 by 300 window at ratio 1.5 needs 600 by 450. It is
    // rebuilt only when that size changes, so repaints for opacity stay cheap. Setting the ratio
    // on the pixmap makes it cover 400 by 300 again when drawn.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (bounds.size() * ratio).toSize();
    if (m_scaled.size() != pixels && !m_shown.isNull()) {
        m_scaled = QPixmap::fromImage(m_shown.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    // Clip and opacity are confined to the image; the outline below is drawn after the restore and
    // does not fade with it.
    painter.save();
    painter.setClipPath(path);
    painter.setOpacity(m_model->opacity());
    painter.drawPixmap(bounds.topLeft(), m_scaled);
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, 51), 0.5));
    painter.drawPath(path);
}

void PinWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_strip->setGeometry(8, 8, std::max(width() - 16, 0), 32);
    // An opaque window would show its square corners, so the rounded shape is cut out with a mask.
    // A translucent one simply leaves the corners unpainted.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        setMask(QRegion(plate(QRectF(rect())).toFillPolygon().toPolygon()));
}

// Prefers the window's own screen, then the primary one. With no screen at all it falls back to
// the frame a running resize began with, or else the current size.
QSizeF PinWindow::availableSize() const
{
    if (QScreen *own = screen())
        return own->availableGeometry().size();
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry().size();
    return m_resize ? QSizeF(m_resize->frame.size()) : QSizeF(size());
}

void PinWindow::updateCursor(const QPointF &p)
{
    if (m_model->locked()) {
        unsetCursor();
        return;
    }
    const qreal w = width();
    const qreal h = height();
    const qreal band = PinGeometry::edgeBand;
    // The bands are half-open: with a band of 6 and a width of 200, x = 5 and x = 194 lie on a
    // side, while x = 6 and x = 193 do not.
    const bool side = p.y() >= band && p.y() < h - band && (p.x() < band || p.x() >= w - band);
    const bool topOrBottom = p.x() >= band && p.x() < w - band && (p.y() < band || p.y() >= h - band);
    // The corners resize too, but carry no resize cursor.
    if (side)
        setCursor(Qt::SizeHorCursor);
    else if (topOrBottom)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

// Decides what the drag will be: inside the edge band a resize, elsewhere a possible move that is
// only noted. On a locked pin neither starts.
void PinWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !windowHandle() || m_model->locked())
        return QWidget::mousePressEvent(event);
    activateWindow();
    const QPointF p = event->position();
    if (!PinGeometry::inEdgeBand(p, size())) {
        // The window manager's move starts with the first motion: started on the press, a plain click
        // would leave the window manager waiting for a release that already came, holding the keyboard.
        m_movePress = event->globalPosition();
        return;
    }
    // Keeps the press in window coordinates, the pointer in global ones and the starting frame.
    // Global positions are needed because local ones shift as the window itself moves or grows.
    m_resize = Resize { p, event->globalPosition(), geometry() };
}

void PinWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_movePress) {
        const QPointF travelled = event->globalPosition() - *m_movePress;
        // The distance is the sum of both axes, so 2 right and 1 down is enough to start the move,
        // while a slight tremble during a click is not.
        if (travelled.manhattanLength() >= 3 && windowHandle()) {
            // The window manager moves from where the pointer is now: catch up with what came before.
            move(pos() + travelled.toPoint());
            // Cleared before the hand-over, because the window manager takes the pointer and the
            // release may not come back to this window.
            m_movePress.reset();
            windowHandle()->startSystemMove();
        }
        return;
    }
    if (!m_resize) {
        updateCursor(event->position());
        return QWidget::mouseMoveEvent(event);
    }
    // Every step from the gesture's start, so that rounding never accumulates.
    setGeometry(PinGeometry::resized(
        m_resize->frame, m_resize->press, event->globalPosition() - m_resize->pointer, m_aspect, availableSize()));
}

void PinWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && (m_resize || m_movePress)) {
        m_resize.reset();
        m_movePress.reset();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PinWindow::wheelEvent(QWheelEvent *event)
{
    // Alt is the zoom modifier; window managers often keep Alt with the wheel for themselves (switching
    // desktops), so Ctrl zooms too.
    if (m_model->locked() || !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        event->ignore();
        return;
    }
    // Qt turns a vertical wheel held with Alt into a horizontal one; either axis zooms.
    const bool precise = !event->pixelDelta().isNull();
    // Pixel deltas, as touchpads send them, are used as they are. Otherwise the angle counts,
    // where 120 is one notch: 240 becomes 2.
    const QPoint raw = precise ? event->pixelDelta() : event->angleDelta();
    const int units = raw.y() != 0 ? raw.y() : raw.x();
    if (units == 0) {
        event->accept();
        return;
    }
    const double delta = precise ? double(units) : double(units) / 120.0;
    setGeometry(PinGeometry::zoomed(geometry(), delta, precise, event->globalPosition(), m_aspect, availableSize()));
    event->accept();
}

void PinWindow::keyPressEvent(QKeyEvent *event)
{
    const bool controlW = event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier;
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    if (controlW || escape) {
        // Accepted even when it is a repeat that closes nothing, so a held key does not reach the
        // default handler.
        event->accept();
        // The keyboard may pass to another pin as this one closes: a held key closes one pin per press.
        if (FirstPresses::isFirstPress(*event))
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The strip's Close button and the keys both go through close(), so closed is emitted from this
// one place.
void PinWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

// Brings the strip in line with the model. It is made visible before fading in, as a hidden widget
// would show no fade, and hidden only once it has faded out, so that it stops taking the mouse.
void PinWindow::updateStripVisibility()
{
    const bool shows = m_model->showsStrip();
    if (shows)
        m_strip->show();
    const qreal target = shows ? 1 : 0;
    // Two animations must not drive the same opacity. A stop before the end does not emit
    // finished, so the old fade cannot hide the strip.
    if (m_stripFade)
        m_stripFade->stop();
    if (m_stripOpacity->opacity() == target) {
        m_strip->setVisible(shows);
        return;
    }
    if (Motion::reduceMotion()) {
        m_stripOpacity->setOpacity(target);
        m_strip->setVisible(shows);
        return;
    }
    // With no start value the fade begins at the current opacity, so one reversed at 0.4 continues
    // from there without a jump.
    auto *fade = new QPropertyAnimation(m_stripOpacity, "opacity", this);
    fade->setDuration(150);
    fade->setEndValue(target);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        // The model is asked again at the end, since it may have changed during the fade.
        if (!m_model->showsStrip())
            m_strip->hide();
    });
    m_stripFade = fade;
    // The animation deletes itself when it stops; m_stripFade is a QPointer and so becomes null
    // instead of dangling.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
