#include "Framewright/QuickAccess/ShutterFlight.h"

#include "Framewright/Design/BackingStoreWarmer.h"
#include "Framewright/Design/HUDPanel.h"

#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "Platform/Capture/CapturePlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A spring without bounce that settles in about its perceptual duration.
double springProgress(double seconds)
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / ShutterFlight::springSeconds;
    const double p = 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
    return std::clamp(p, 0.0, 1.0);
}

double veilOpacity(double seconds)
{
    // Key frames 0, 0.4, 0 at 0, 0.4 and 1 of the flash.
    const double peakAt = 0.4 * ShutterFlight::flashSeconds;
    if (seconds <= 0 || seconds >= ShutterFlight::flashSeconds)
        return 0;
    if (seconds <= peakAt)
        return 0.4 * seconds / peakAt;
    return 0.4 * (ShutterFlight::flashSeconds - seconds) / (ShutterFlight::flashSeconds - peakAt);
}

QRectF between(const QRectF &a, const QRectF &b, double t)
{
    const QPointF centre = a.center() + (b.center() - a.center()) * t;
    const QSizeF size(a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
    QRectF rect(QPointF(), size);
    rect.moveCenter(centre);
    return rect;
}

} // namespace

ShutterFlight::Frame ShutterFlight::frame(double seconds, const QRectF &from, const QRectF &to, bool reduceMotion)
{
    Frame frame;
    frame.veil = veilOpacity(seconds);
    if (reduceMotion) {
        frame.rect = from;
        return frame;
    }
    const double t = springProgress(seconds - flashSeconds);
    frame.rect = between(from, to, t);
    frame.radius = QuickAccessLayout::radius * t;
    frame.shadow = 0.3 * t;
    return frame;
}

ShutterFlight::FlashPaint ShutterFlight::flashPaint(double veil, bool pictureHasAlpha)
{
    const double v = std::clamp(veil, 0.0, 1.0);
    return { pictureHasAlpha || v > 0, 1 - v };
}

ShutterFlight::ShutterFlight(
    CapturePlatform &platform, const QImage &image, const QRectF &from, const QRectF &to, bool reduceMotion)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint
            | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_platform(platform)
    , m_image(image)
    , m_from(from)
    , m_to(to)
    , m_reduceMotion(reduceMotion)
    , m_elapsed(std::make_unique<QElapsedTimer>())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    // Every frame paints each of its pixels: a system background under it would be one more pass
    // over a window that starts as large as the capture (a whole 4K display).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowTitle(QStringLiteral("Lumatrope Shutter"));
    m_ticker = new QTimer(this);
    m_ticker->setTimerType(Qt::PreciseTimer);
    m_ticker->setInterval(16);
    connect(m_ticker, &QTimer::timeout, this, &ShutterFlight::step);
    // One window over the whole screen, each frame's card cut out by the shape: a window resized every
    // frame gets a new backing store each time its area halves, and a fresh 4K backing store costs
    // the GUI thread a page fault for every page it paints, and the X server one for every page it
    // reads. A window that covers the screen serves the next captures' flights, whatever their areas.
    const QRect bounds = windowBounds(m_from, m_to, m_reduceMotion);
    if (bounds.isEmpty())
        return;
    setGeometry(bounds);
    m_origin = bounds.topLeft();
    startClock();
    // The first frame paints the whole window. The pages of its new backing store are faulted in on a
    // thread of their own beforehand, which at 4K takes the GUI thread a tenth of a second or more;
    // the flight's clock runs meanwhile, so that it still lands with its card.
    BackingStoreWarmer::warm(this);
    if (BackingStoreWarmer *warmer = BackingStoreWarmer::pending(this)) {
        connect(warmer, &BackingStoreWarmer::warmed, this, &ShutterFlight::takeOff);
        return;
    }
    takeOff();
}

ShutterFlight::~ShutterFlight()
{
    m_platform.dropFence(m_fence);
}

QSet<quint32> ShutterFlight::visibleWindowIDs()
{
    QSet<quint32> ids;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *flight = qobject_cast<ShutterFlight *>(window);
            flight && flight->isVisible() && flight->windowHandle())
            ids.insert(quint32(flight->winId()));
    }
    return ids;
}

void ShutterFlight::setVisible(bool visible)
{
    if (visible && (m_parked || m_closed))
        return;
    QWidget::setVisible(visible);
}

void ShutterFlight::takeOff()
{
    // A grab being readied chose the windows to leave out before this one showed: the flight waits
    // for the grab, its clock running, so that neither its flash nor its card is in the picture.
    HUDPanel::afterHold(this, [this] {
        // Closed by its owner before it was ready to show, or parked: it stays out of sight.
        if (m_closed || m_parked)
            return;
        step();
        show();
        m_ticker->start();
    });
}

void ShutterFlight::park()
{
    if (m_closed)
        return;
    m_parked = true;
    m_ticker->stop();
    hide();
    // The picture goes; the window and its backing store stay.
    m_image = QImage();
}

bool ShutterFlight::canFly(const QRectF &from, const QRectF &to, bool reduceMotion) const
{
    const QRect bounds = windowBounds(from, to, reduceMotion);
    return m_parked && !m_closed && !bounds.isEmpty() && bounds == geometry() && !BackingStoreWarmer::pending(this);
}

void ShutterFlight::fly(const QImage &image, const QRectF &from, const QRectF &to, bool reduceMotion)
{
    if (!canFly(from, to, reduceMotion))
        return;
    m_parked = false;
    m_image = image;
    m_from = from;
    m_to = to;
    m_reduceMotion = reduceMotion;
    startClock();
    takeOff();
}

void ShutterFlight::startClock()
{
    m_elapsed->start();
    m_frame = frame(0, m_from, m_to, m_reduceMotion);
    m_card = cardRect(m_frame.rect, m_origin);
    setMask(cardShape(m_card, m_frame.radius));
}

QRect ShutterFlight::pathBounds(const QRectF &from, const QRectF &to, bool reduceMotion)
{
    const QRect start = from.toAlignedRect();
    return reduceMotion ? start : start.united(to.toAlignedRect());
}

QRect ShutterFlight::windowBounds(const QRectF &from, const QRectF &to, bool reduceMotion)
{
    const QRect path = pathBounds(from, to, reduceMotion);
    if (path.isEmpty())
        return path;
    if (const QScreen *screen = QGuiApplication::screenAt(path.center()))
        return path.united(screen->geometry());
    return path;
}

QRect ShutterFlight::cardRect(const QRectF &frameRect, const QPoint &windowOrigin)
{
    return frameRect.toAlignedRect().translated(-windowOrigin);
}

QRegion ShutterFlight::cardShape(const QRect &card, double radius)
{
    // The shape gives the card round corners with or without a compositor.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), radius, radius);
    return QRegion(shape.toFillPolygon().toPolygon());
}

void ShutterFlight::step()
{
    m_frame = frame(m_elapsed->nsecsElapsed() / 1e9, m_from, m_to, m_reduceMotion);
    // Painting over a frame the server still reads from shared memory would wait for the server; a
    // frame it has not taken yet (the first at 4K takes it a while) makes way for a later one instead.
    if (!m_platform.fencePassed(m_fence))
        return;
    m_fence = 0;
    const QRect card = cardRect(m_frame.rect, m_origin);
    if (card.isEmpty())
        return;
    m_card = card;
    setMask(cardShape(card, m_frame.radius));
    // Only the card is painted: the rest of the window is outside the shape.
    update(card);
}

void ShutterFlight::closeEvent(QCloseEvent *event)
{
    // Qt neither hides a window closed before it was ever shown nor marks it: it is only deleted on a
    // later turn, and the end of the page touching could show it meanwhile.
    m_closed = true;
    m_ticker->stop();
    QWidget::closeEvent(event);
}

void ShutterFlight::paintEvent(QPaintEvent *)
{
    if (m_card.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(m_card);
    // Aspect fill: the picture covers the card and is cropped at its sides.
    const QSizeF area = m_card.size();
    QSizeF drawn = QSizeF(m_image.size()).scaled(area, Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), drawn);
    target.moveCenter(QRectF(m_card).center());
    // The white flash over the picture is the picture faded over white: one pass over the card
    // instead of two, and none at all for the white under an opaque picture without a flash.
    const FlashPaint paint = flashPaint(m_frame.veil, m_image.hasAlphaChannel());
    if (paint.whiteUnder)
        painter.fillRect(m_card, Qt::white);
    painter.setOpacity(paint.pictureOpacity);
    painter.drawImage(target, m_image);
    // Asked once the frame is on its way to the server, which is when this event's handling ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_fence == 0)
                m_fence = m_platform.sendFence();
        },
        Qt::QueuedConnection);
}
