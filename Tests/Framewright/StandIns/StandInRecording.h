#pragma once

#include "Framewright/Services/DrawingOverlay.h"
#include "Framewright/Services/RecordingController.h"

class StandInJournal;

// The stand-in of the recording: idle unless a test starts a take.
class StandInRecordingController : public RecordingController
{
public:
    explicit StandInRecordingController(StandInJournal &journal) : m_journal(journal) { }

    bool isActive() const override { return m_active; }
    Lifecycle lifecycle() const override { return m_lifecycle; }
    DrawingOverlay *drawing() const override { return m_drawing; }
    void setOnActiveChange(std::function<void()> onActiveChange) override
    {
        m_onActiveChange = std::move(onActiveChange);
    }
    void pauseAction() override;
    void restartAction() override;
    void stopAction() override;

    // Moves the take to a lifecycle; isActive follows (false only when idle) and its change is reported.
    void setLifecycle(Lifecycle lifecycle);
    // Gives the running take a drawing overlay (owned by the caller), or takes it away with null.
    void setDrawing(DrawingOverlay *drawing) { m_drawing = drawing; }

private:
    StandInJournal &m_journal;
    bool m_active = false;
    Lifecycle m_lifecycle = Lifecycle::idle;
    DrawingOverlay *m_drawing = nullptr;
    std::function<void()> m_onActiveChange;
};
