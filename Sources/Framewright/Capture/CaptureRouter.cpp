/*
 * Hands each capture request to the flow that carries it out and owns the capture bar's
 * controller. The controller gets the router itself and calls back into it for timed captures and
 * window picks, so requests run both ways between them.
 */
#include "Framewright/Capture/CaptureRouter.h"

#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/WindowCaptureFlows.h"
#include "Framewright/Services/CaptureStart.h"
#include "Framewright/Shell/ScreenHelpers.h"

#include <QScreen>

CaptureRouter::CaptureRouter(std::unique_ptr<AreaCaptureFlows> area, std::unique_ptr<WindowCaptureFlows> window,
    Starts starts, CaptureBarController::Collaborators bar, QObject *parent)
    : QObject(parent)
    , m_area(std::move(area))
    , m_window(std::move(window))
    , m_recording(starts.recording)
    , m_scrolling(starts.scrolling)
{
    // Made last, since its constructor already connects to the window flows through this router.
    m_captureBar = std::make_unique<CaptureBarController>(bar, *this);
}

// Defined here, where the flow classes are complete, as their unique_ptrs need for deletion.
CaptureRouter::~CaptureRouter() = default;

void CaptureRouter::captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after)
{
    m_area->captureArea(mode, snap, after);
}

void CaptureRouter::capturePreviousArea()
{
    m_area->capturePreviousArea();
}

std::optional<CaptureRegion> CaptureRouter::previousRegion() const
{
    return m_area->previousRegion();
}

void CaptureRouter::captureFullScreen(int timerSeconds)
{
    // Zero or less captures at once through the area flows; a timer goes to the window flows
    // instead.
    if (timerSeconds <= 0) {
        m_area->captureFullScreen();
        return;
    }
    // The display is chosen before the countdown, by where the pointer is now; without one the id
    // is 0.
    QScreen *screen = ScreenHelpers::pointerScreen();
    m_window->captureScreen(screen ? ScreenHelpers::displayID(screen) : 0, timerSeconds);
}

void CaptureRouter::chooseWindow(int timerSeconds, std::function<void()> onEnd)
{
    m_window->chooseWindow(timerSeconds, std::move(onEnd));
}

void CaptureRouter::startTimerCapture(int seconds)
{
    m_window->startTimerCapture(seconds);
}

void CaptureRouter::startRecording()
{
    // Without a recording start the request does nothing; scrolling below works the same way.
    if (m_recording)
        m_recording->start();
}

void CaptureRouter::startScrolling()
{
    if (m_scrolling)
        m_scrolling->start();
}

void CaptureRouter::showCaptureBar()
{
    m_captureBar->show();
}

bool CaptureRouter::windowPickerActive() const
{
    return m_window->windowPickerActive();
}

bool CaptureRouter::countdownActive() const
{
    return m_window->countdownActive();
}

bool CaptureRouter::captureBarVisible() const
{
    return m_captureBar->isVisible();
}

void CaptureRouter::setPerform(std::function<void(CaptureAction)> perform)
{
    // Until this is set, tools the bar does not send straight to the router only close it.
    m_captureBar->setPerform(std::move(perform));
}
