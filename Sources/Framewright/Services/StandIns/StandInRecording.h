#pragma once

#include "Framewright/Services/DrawingOverlay.h"
#include "Framewright/Services/RecordingController.h"

#include <memory>

class StandInJournal;

// Stand-ins of the recording: idle unless a test starts a take.
class StandInDrawingOverlay : public DrawingOverlay
{
public:
    explicit StandInDrawingOverlay(StandInJournal &journal) : m_journal(journal) { }

    bool isDrawing() const override { return m_drawing; }
    void beginDrawing() override;
    void endDrawing() override;
    void clearCanvas() override;

private:
    StandInJournal &m_journal;
    bool m_drawing = false;
};

class StandInRecordingController : public RecordingController
{
public:
    explicit StandInRecordingController(StandInJournal &journal) : m_journal(journal) { }

    bool isActive() const override { return m_active; }
    Lifecycle lifecycle() const override { return m_lifecycle; }
    DrawingOverlay *drawing() const override { return m_drawing.get(); }
    void setOnActiveChange(std::function<void()> onActiveChange) override
    {
        m_onActiveChange = std::move(onActiveChange);
    }
    void pauseAction() override;
    void restartAction() override;
    void stopAction() override;

    // Moves the take to a lifecycle; isActive follows (false only when idle) and its change is reported.
    void setLifecycle(Lifecycle lifecycle);
    // Gives the running take a drawing overlay, or takes it away.
    void setHasDrawing(bool hasDrawing);

private:
    StandInJournal &m_journal;
    bool m_active = false;
    Lifecycle m_lifecycle = Lifecycle::idle;
    std::unique_ptr<StandInDrawingOverlay> m_drawing;
    std::function<void()> m_onActiveChange;
};
