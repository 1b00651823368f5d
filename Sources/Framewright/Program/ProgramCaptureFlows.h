#pragma once

#include "Framewright/Services/CaptureFlows.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CaptureBarController;
class CaptureStart;
class WindowCaptureFlows;

// The program's capture flows as the dispatcher sees them: Record Screen and Scrolling Capture go to
// their own starts, All in One to the capture bar, and every other action to the window flows (which
// end in the area flows). The starts choose their areas with the area flows and the bar works the
// window flows, so all three are made over the flows first and handed in here, rather than set on
// the flows afterwards. GUI thread.
class ProgramCaptureFlows : public QObject, public CaptureFlows
{
    Q_OBJECT

public:
    // Each may be null, when its actions go on to the window flows; each outlives these flows or is
    // a child of the window flows.
    struct Routes
    {
        CaptureStart *recording = nullptr;
        CaptureStart *scrolling = nullptr;
        CaptureBarController *captureBar = nullptr;
    };

    ProgramCaptureFlows(std::unique_ptr<WindowCaptureFlows> flows, Routes routes, QObject *parent = nullptr);
    ~ProgramCaptureFlows() override;

    void captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after) override;
    void capturePreviousArea() override;
    std::optional<CaptureRegion> previousRegion() const override;
    void captureFullScreen() override;
    void chooseWindow(int timerSeconds, std::function<void()> onEnd) override;
    void startTimerCapture(int seconds) override;
    void startRecording() override;
    void startScrolling() override;
    void showCaptureBar() override;
    bool windowPickerActive() const override;
    bool countdownActive() const override;
    bool captureBarVisible() const override;
    void setPerform(std::function<void(CaptureAction)> perform) override;

private:
    std::unique_ptr<WindowCaptureFlows> m_flows;
    QPointer<CaptureStart> m_recording;
    QPointer<CaptureStart> m_scrolling;
    QPointer<CaptureBarController> m_captureBar;
};
