/*
 * Writes each recorder action into the journal and keeps the take's lifecycle, which of the three
 * actions only a stop can change.
 */
#include "Framewright/StandIns/StandInRecording.h"

#include "Framewright/StandIns/StandInJournal.h"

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
    // In any lifecycle but recording, the stop is journaled and nothing else happens.
    if (m_lifecycle == Lifecycle::recording)
        setLifecycle(Lifecycle::idle);
}

void StandInRecordingController::setLifecycle(Lifecycle lifecycle)
{
    m_lifecycle = lifecycle;
    const bool active = lifecycle != Lifecycle::idle;
    if (!active)
        m_drawing = nullptr;
    if (active == m_active)
        return;
    // Set before the callback, so a listener that asks isActive() gets the new value.
    m_active = active;
    if (m_onActiveChange)
        m_onActiveChange();
}
