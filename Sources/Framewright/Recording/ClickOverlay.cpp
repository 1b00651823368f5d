#include "Framewright/Recording/ClickOverlay.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Platform/Input/InputWatch.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>

ClickRingsView::ClickRingsView(const ClickRingStyle &style, QSize size, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size);
}

void ClickRingsView::addRing(const QPointF &centre, double now)
{
    m_rings.append(Ring { centre, now, m_style.timing(Motion::reduceMotion()) });
    m_now = now;
    repaintRings();
}

bool ClickRingsView::advance(double now)
{
    m_now = now;
    m_rings.removeIf([&](const Ring &ring) { return !m_style.frame(now - ring.born, ring.timing); });
    repaintRings();
    return !m_rings.isEmpty();
}

void ClickRingsView::forEachFrame(const std::function<void(const Ring &, const ClickRingStyle::Frame &)> &use) const
{
    for (const Ring &ring : m_rings) {
        if (const std::optional<ClickRingStyle::Frame> frame = m_style.frame(m_now - ring.born, ring.timing))
            use(ring, *frame);
    }
}

QRegion ClickRingsView::ringBounds() const
{
    QRegion bounds;
    forEachFrame([&](const Ring &ring, const ClickRingStyle::Frame &frame) {
        // The shadow's pen is two points wider than the ring's; one more for antialiasing.
        const double reach = m_style.diameter / 2 * frame.scale + (m_style.lineWidth() * frame.scale + 2) / 2 + 1;
        bounds += QRectF(ring.centre.x() - reach, ring.centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
    });
    return bounds;
}

void ClickRingsView::repaintRings()
{
    // The view covers the whole recorded area: repainting all of it for each frame of a ring would
    // clear and send the X server millions of pixels sixty times a second. Only where the rings were
    // and are now changes.
    const QRegion now = ringBounds();
    update(m_painted + now);
    m_painted = now;
}

QRegion ClickRingsView::paintedRegion() const
{
    QRegion region;
    forEachFrame([&](const Ring &ring, const ClickRingStyle::Frame &frame) {
        const double radius = m_style.diameter / 2 * frame.scale;
        const double half = m_style.lineWidth() * frame.scale / 2 + 2;
        const auto disc = [&](double r) {
            return QRegion(
                QRectF(ring.centre.x() - r, ring.centre.y() - r, 2 * r, 2 * r).toAlignedRect(), QRegion::Ellipse);
        };
        QRegion shape = disc(radius + half);
        if (!m_style.filled && radius - half > 1)
            shape -= disc(radius - half);
        region += shape;
    });
    return region;
}

void ClickRingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    forEachFrame(
        [&](const Ring &ring, const ClickRingStyle::Frame &frame) { m_style.paint(painter, ring.centre, frame); });
}

ClickOverlay::ClickOverlay(const QRect &area, const RecordingSettings &settings, InputWatch &input, QObject *parent)
    : QObject(parent)
{
    m_area = area;
    // One point wider on the left and top: without a compositor the window stays mapped, shaped to
    // that corner pixel outside the area (where the outline's hairline lies) while no ring shows,
    // because mapping it for each press would lose the ring's first frames.
    const QRect frame = area.adjusted(-1, -1, 0, 0);
    m_view = new ClickRingsView(ClickRingStyle(settings), frame.size());
    m_panel = new HUDPanel(m_view, HUDPanel::statusBar);
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Recording Clicks"));
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setWindowFlag(Qt::WindowTransparentForInput);
    m_panel->setGeometry(frame);
    m_translucent = m_panel->isTranslucent();
    m_clock.start();
    // The rings are drawn for the movie: frames between the take's own would never reach it, and each
    // costs a paint and a flush of its own. Never faster than the screen's sixty a second.
    m_frames.setInterval(std::max(16, 1000 / std::max(1, settings.videoFPS)));
    connect(&m_frames, &QTimer::timeout, this, &ClickOverlay::tick);
    reshape();
    m_panel->showOnTop();
    connect(&input, &InputWatch::buttonPressed, this, [this](int, QPoint) { click(QCursor::pos()); });
}

ClickOverlay::~ClickOverlay()
{
    delete m_panel.data();
}

void ClickOverlay::click(const QPoint &position)
{
    if (!m_panel || isMuted())
        return;
    if (!m_area.contains(position))
        return;
    m_view->addRing(QPointF(position - m_panel->geometry().topLeft()) + QPointF(0.5, 0.5), m_clock.elapsed() / 1000.0);
    if (!m_frames.isActive())
        m_frames.start();
    reshape();
}

void ClickOverlay::tick()
{
    const bool alive = m_view->advance(m_clock.elapsed() / 1000.0);
    if (!alive)
        m_frames.stop();
    reshape();
}

void ClickOverlay::reshape()
{
    if (m_translucent || !m_panel)
        return;
    // Without a compositor an unpainted pixel is black: the window is shaped to the rings.
    const QRegion painted = m_view->paintedRegion();
    m_panel->setMask(painted.isEmpty() ? QRegion(0, 0, 1, 1) : painted);
}
