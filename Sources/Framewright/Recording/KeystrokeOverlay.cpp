/*
 * Key presses from the input watch become caps drawn over the recorded area. A press that passes
 * the filters in handle enters the trail with the clock's time, and show hands the trail's caps to
 * the view; a 200 ms timer calls expire, which clears the strip when the trail reports that it has
 * run out.
 */
#include "Framewright/Recording/KeystrokeOverlay.h"

#include "Framewright/Design/HUDPanel.h"
#include "FramewrightCore/Recording/KeystrokeFormatter.h"
#include "Platform/Input/InputWatch.h"

#include <QElapsedTimer>

std::unique_ptr<KeystrokeOverlay> KeystrokeOverlay::make(
    const QRect &area, const RecordingSettings &settings, InputWatch &input, Clock clock, QObject *parent)
{
    // A watch that already runs is used as it is, and only an idle one is started.
    if (!input.isActive() && !input.start())
        return nullptr;
    auto overlay = std::make_unique<KeystrokeOverlay>(area, settings, std::move(clock), parent);
    connect(&input, &InputWatch::keyPressed, overlay.get(), &KeystrokeOverlay::handle);
    return overlay;
}

KeystrokeOverlay::KeystrokeOverlay(const QRect &area, const RecordingSettings &settings, Clock clock, QObject *parent)
    : QObject(parent), m_keys(settings.keystrokeKeys), m_clock(std::move(clock))
{
    if (!m_clock) {
        // The lambda shares ownership of the timer and keeps it alive; 1500 ms reads as 1.5.
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        m_clock = [steady] { return steady->elapsed() / 1000.0; };
    }
    // One point wider on the left and top: without a compositor the window stays mapped, shaped to
    // that corner pixel outside the area (where the outline's hairline lies) while no cap shows.
    const QRect frame = area.adjusted(-1, -1, 0, 0);
    // An area of 800 × 600 at (100, 100) gives a frame of 801 × 601 at (99, 99).
    m_view = new KeyStripView(settings, area.size(), 1);
    m_panel = new HUDPanel(m_view, HUDPanel::statusBar);
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Recording Keystrokes"));
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setWindowFlag(Qt::WindowTransparentForInput);
    m_panel->setGeometry(frame);
    // Must be known before the first show({}), which shapes the window by it.
    m_translucent = m_panel->isTranslucent();
    show({});
    m_panel->showOnTop();
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &KeystrokeOverlay::expire);
    m_timer.start();
}

KeystrokeOverlay::~KeystrokeOverlay()
{
    delete m_panel.data();
}

QStringList KeystrokeOverlay::caps() const
{
    return m_view ? m_view->caps() : QStringList();
}

void KeystrokeOverlay::handle(const KeyStroke &stroke, bool repeat)
{
    // Both callbacks are called untested, so neither may be set to an empty function.
    if (repeat || isMuted() || isHotKey(stroke))
        return;
    if (!KeystrokeFormatter::shows(stroke, m_keys))
        return;
    m_trail.add(stroke, m_clock());
    show(m_trail.caps());
}

void KeystrokeOverlay::expire()
{
    if (m_trail.expire(m_clock()))
        show({});
}

void KeystrokeOverlay::show(const QStringList &caps)
{
    if (!m_view || !m_panel)
        return;
    m_view->setCaps(caps);
    if (m_translucent)
        return;
    // Without a compositor an unpainted pixel is black: the window is shaped to the strip.
    m_panel->setMask(caps.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(m_view->stripRect()));
}
