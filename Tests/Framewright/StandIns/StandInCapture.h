#pragma once

#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Services/CaptureFlows.h"
#include "Framewright/Services/DesktopController.h"
#include "Framewright/Services/SelectionController.h"

class PreviousCaptureArea;
class StandInJournal;

#include <memory>

// Stand-ins of the screen-capture services: they record what they are asked, answer at once, and hold
// nothing on screen. Their public fields are the state a test sets.

// The real capture service over one made-up 1920 × 1080 display and a grabber that takes no pictures:
// the warm-up grab (the only 2 × 2 one) is recorded as "capture.warmUp".
std::unique_ptr<CaptureService> makeStandInCaptureService(StandInJournal &journal);

class StandInSelectionController : public SelectionController
{
public:
    bool selecting = false;
    BeforeStill beforeStill;

    bool isSelecting() const override { return selecting; }
    void setBeforeStill(BeforeStill hook) override { beforeStill = std::move(hook); }
};

class StandInCaptureFlows : public CaptureFlows
{
public:
    bool windowPicker = false;
    bool countdown = false;
    bool captureBar = false;
    // The remembered area the previous-area answer reads, when a test gives one.
    const PreviousCaptureArea *previousArea = nullptr;

    explicit StandInCaptureFlows(StandInJournal &journal) : m_journal(journal) { }

    void captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after) override;
    void capturePreviousArea() override;
    std::optional<CaptureRegion> previousRegion() const override;
    void captureFullScreen(int timerSeconds) override;
    void chooseWindow(int timerSeconds, std::function<void()> onEnd) override;
    void startTimerCapture(int seconds) override;
    void startRecording() override;
    void startScrolling() override;
    void showCaptureBar() override;
    bool windowPickerActive() const override { return windowPicker; }
    bool countdownActive() const override { return countdown; }
    bool captureBarVisible() const override { return captureBar; }

private:
    StandInJournal &m_journal;
};

class StandInDesktopController : public DesktopController
{
public:
    bool hiddenByUser = false;

    explicit StandInDesktopController(StandInJournal &journal) : m_journal(journal) { }

    bool shownByUser() const override { return hiddenByUser; }
    void hideIconsForCapture(std::function<bool()> whileCapturing, std::function<void()> done) override;
    void prepare(std::function<void()> done) override;
    void removeCovers() override;
    void stopCaptureWatch() override;
    void toggle() override;
    void waitUntilCovered(std::function<void()> done) override;

private:
    StandInJournal &m_journal;
};
