#include "Framewright/Capture/CountdownController.h"

#include "Framewright/Capture/CountdownView.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Selection/KeyboardHold.h"

#include <QRegion>

CountdownController::CountdownController(CapturePlatform &platform, QObject *parent)
    : QObject(parent), m_platform(platform)
{
    m_ticks.setInterval(1000);
    connect(&m_ticks, &QTimer::timeout, this, &CountdownController::tick);
}

CountdownController::~CountdownController()
{
    tearDown();
}

void CountdownController::start(int seconds, const QRectF &frame)
{
    if (m_running || m_panel)
        return;
    m_running = true;
    m_remaining = seconds;

    auto *ring = new CountdownOutline;
    m_outline = new HUDPanel(ring, HUDPanel::statusBar);
    m_outline->setWindowFlag(Qt::WindowTransparentForInput);
    const QRect outer = frame.toAlignedRect().adjusted(
        -CountdownOutline::margin, -CountdownOutline::margin, CountdownOutline::margin, CountdownOutline::margin);
    m_outline->setGeometry(outer);
    ring->setFixedSize(outer.size());
    // Only the ring belongs to the panel: without a compositor the rest would hide the area.
    const QRect inside = QRect(QPoint(0, 0), outer.size())
                             .adjusted(CountdownOutline::margin - 3, CountdownOutline::margin - 3,
                                 -(CountdownOutline::margin - 3), -(CountdownOutline::margin - 3));
    m_outline->setMask(QRegion(QRect(QPoint(0, 0), outer.size())).subtracted(QRegion(inside)));
    m_outline->showInFront();

    m_view = new CountdownView;
    m_view->setRemaining(seconds);
    QPointer<CountdownController> self(this);
    connect(m_view, &CountdownView::cancelRequested, this, [self] {
        if (self)
            self->finish(false);
    });
    m_panel = new HUDPanel(m_view, HUDPanel::statusBar);
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Countdown"));
    m_panel->setAcceptsFocus(true);
    m_panel->onEscape = [self] {
        if (self)
            self->finish(false);
    };
    m_panel->refit();
    const QSize size = m_panel->size();
    const QPointF centre = frame.center();
    // The number circle's centre lies on the area's centre; the Cancel button hangs below it.
    const int top = int(centre.y() - CountdownView::circle / 2.0 - CountdownView::padding)
        - (m_panel->height() - m_view->height()) / 2;
    m_panel->move(int(centre.x() - size.width() / 2.0), top);
    m_panel->showAndFocus();
    m_keyboard = new KeyboardHold(m_panel, &m_platform, m_panel);
    m_keyboard->take();

    Q_EMIT remainingChanged(m_remaining);
    if (seconds <= 0) {
        finish(true);
        return;
    }
    m_ticks.start();
}

void CountdownController::tick()
{
    if (!m_running)
        return;
    if (m_remaining <= 1) {
        finish(true);
        return;
    }
    --m_remaining;
    if (m_view)
        m_view->setRemaining(m_remaining);
    Q_EMIT remainingChanged(m_remaining);
}

void CountdownController::finish(bool completed)
{
    if (!m_running)
        return;
    tearDown();
    Q_EMIT finished(completed);
}

void CountdownController::tearDown()
{
    m_running = false;
    m_ticks.stop();
    if (m_keyboard)
        m_keyboard->release();
    m_keyboard = nullptr;
    m_view = nullptr;
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    if (m_outline) {
        m_outline->hide();
        m_outline->deleteLater();
    }
}
