/*
 * Adapts the countdown controller to the recording countdown interface: start and finish are
 * passed straight on, and the controller's finished signal is emitted again as this object's own.
 */
#include "Framewright/Recording/PanelRecordingCountdown.h"

#include "Framewright/Capture/CountdownController.h"

PanelRecordingCountdown::PanelRecordingCountdown(CapturePlatform &platform, QObject *parent)
    : RecordingCountdown(parent), m_controller(new CountdownController(platform, this))
{
    connect(m_controller, &CountdownController::finished, this, &RecordingCountdown::finished);
}

void PanelRecordingCountdown::start(int seconds, const QRect &frame)
{
    m_controller->start(seconds, QRectF(frame));
}

void PanelRecordingCountdown::finish(bool completed)
{
    m_controller->finish(completed);
}
