#include "Framewright/Services/StandIns/StandInRecording.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

void StandInDrawingOverlay::beginDrawing()
{
    m_drawing = true;
    m_journal.record(QStringLiteral("drawing.begin"));
}

void StandInDrawingOverlay::endDrawing()
{
    m_drawing = false;
    m_journal.record(QStringLiteral("drawing.end"));
}

void StandInDrawingOverlay::clearCanvas()
{
    m_journal.record(QStringLiteral("drawing.clear"));
}

void StandInRecordingController::pauseAction()
{
    m_journal.record(QStringLiteral("recorder.pause"));
}

void StandInRecordingController::restartAction()
{
    m_journal.record(QStringLiteral("recorder.restart"));
}

void StandInRecordingController::stopAction()
{
    m_journal.record(QStringLiteral("recorder.stop"));
    if (m_lifecycle == Lifecycle::recording)
        setLifecycle(Lifecycle::idle);
}

void StandInRecordingController::setLifecycle(Lifecycle lifecycle)
{
    m_lifecycle = lifecycle;
    const bool active = lifecycle != Lifecycle::idle;
    if (!active)
        m_drawing.reset();
    if (active == m_active)
        return;
    m_active = active;
    if (m_onActiveChange)
        m_onActiveChange();
}

void StandInRecordingController::setHasDrawing(bool hasDrawing)
{
    if (hasDrawing && !m_drawing)
        m_drawing = std::make_unique<StandInDrawingOverlay>(m_journal);
    else if (!hasDrawing)
        m_drawing.reset();
}
