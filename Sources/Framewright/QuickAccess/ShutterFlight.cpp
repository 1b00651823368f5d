#include "Framewright/QuickAccess/ShutterFlight.h"

#include "FramewrightCore/Layout/QuickAccessLayout.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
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

ShutterFlight::ShutterFlight(const QImage &image, const QRectF &from, const QRectF &to, bool reduceMotion)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint
            | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_image(image)
    , m_from(from)
    , m_to(to)
    , m_reduceMotion(reduceMotion)
    , m_elapsed(std::make_unique<QElapsedTimer>())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Lumatrope Shutter"));
    m_ticker = new QTimer(this);
    m_ticker->setTimerType(Qt::PreciseTimer);
    m_ticker->setInterval(16);
    connect(m_ticker, &QTimer::timeout, this, &ShutterFlight::step);
    m_elapsed->start();
    step();
    show();
    m_ticker->start();
}

ShutterFlight::~ShutterFlight() = default;

void ShutterFlight::step()
{
    m_frame = frame(m_elapsed->nsecsElapsed() / 1e9, m_from, m_to, m_reduceMotion);
    const QRect rect = m_frame.rect.toAlignedRect();
    if (rect.isEmpty())
        return;
    if (geometry() != rect)
        setGeometry(rect);
    // The window is the card: its shape gives it round corners with or without a compositor.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(), rect.size()), m_frame.radius, m_frame.radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    update();
}

void ShutterFlight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::white);
    // Aspect fill: the picture covers the card and is cropped at its sides.
    const QSizeF area = size();
    QSizeF drawn = QSizeF(m_image.size()).scaled(area, Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), drawn);
    target.moveCenter(QRectF(QPointF(), area).center());
    painter.drawImage(target, m_image);
    if (m_frame.veil > 0)
        painter.fillRect(rect(), QColor(255, 255, 255, int(std::lround(255 * m_frame.veil))));
}
