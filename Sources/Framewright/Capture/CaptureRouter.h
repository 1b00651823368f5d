#pragma once

#include "Framewright/Capture/CaptureBar.h"
#include "Framewright/Services/CaptureFlows.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AreaCaptureFlows;
class CaptureStart;
class WindowCaptureFlows;

// The one entry of each kind of capture, reached alike from the tray, the hot keys and the command
// line (through the dispatcher) and from the capture bar: the area kinds, the previous area and the
// untimed full screen go to the area flows; the window pick, the self-timer and the timed full screen
// to the window flows; Record Screen and Scrolling Capture to their starts; All in One to the capture
// bar, which starts its tools through this router again. GUI thread.
class CaptureRouter : public QObject, public CaptureFlows
{
    Q_OBJECT

public:
    // Record Screen and Scrolling Capture bring their own selection and delivery; either may be null,
    // when its action does nothing. Each outlives the router or is a child of the area flows.
    struct Starts
    {
        CaptureStart *recording = nullptr;
        CaptureStart *scrolling = nullptr;
    };

    // The window flows work on the area flows: both come here, the window flows made over these area
    // flows. The router makes the capture bar over itself.
    CaptureRouter(std::unique_ptr<AreaCaptureFlows> area, std::unique_ptr<WindowCaptureFlows> window, Starts starts,
        CaptureBarController::Collaborators bar, QObject *parent = nullptr);
    ~CaptureRouter() override;

    AreaCaptureFlows &area() const { return *m_area; }
    WindowCaptureFlows &window() const { return *m_window; }
    CaptureBarController &captureBar() const { return *m_captureBar; }

    void captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after) override;
    void capturePreviousArea() override;
    std::optional<CaptureRegion> previousRegion() const override;
    void captureFullScreen(int timerSeconds) override;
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
    // The bar refers to the window flows and the window flows to the area flows: they go in that order.
    std::unique_ptr<AreaCaptureFlows> m_area;
    std::unique_ptr<WindowCaptureFlows> m_window;
    std::unique_ptr<CaptureBarController> m_captureBar;
    QPointer<CaptureStart> m_recording;
    QPointer<CaptureStart> m_scrolling;
};
