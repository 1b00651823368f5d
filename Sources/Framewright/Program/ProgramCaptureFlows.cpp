/*
 * Sends each capture action to the object that carries it out. Recording, scrolling capture and
 * the capture bar go to their own handlers while those exist, and otherwise to the window flows,
 * which also take the remaining actions. The handlers are held as QPointers, so one that has been
 * destroyed reads as null and its actions fall back in the same way as if none had been given.
 */
#include "Framewright/Program/ProgramCaptureFlows.h"

#include "Framewright/Capture/CaptureBar.h"
#include "Framewright/Capture/WindowCaptureFlows.h"
#include "Framewright/Services/CaptureStart.h"

// The flows must not be null, because the forwarding methods dereference them unchecked.
ProgramCaptureFlows::ProgramCaptureFlows(std::unique_ptr<WindowCaptureFlows> flows, Routes routes, QObject *parent)
    : QObject(parent)
    , m_flows(std::move(flows))
    , m_recording(routes.recording)
    , m_scrolling(routes.scrolling)
    , m_captureBar(routes.captureBar)
{ }

// Defined here because the unique_ptr needs the complete WindowCaptureFlows type to delete it, and
// the header only forward-declares that class.
ProgramCaptureFlows::~ProgramCaptureFlows() = default;

void ProgramCaptureFlows::captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after)
{
    m_flows->captureArea(mode, snap, after);
}

void ProgramCaptureFlows::capturePreviousArea()
{
    m_flows->capturePreviousArea();
}

std::optional<CaptureRegion> ProgramCaptureFlows::previousRegion() const
{
    return m_flows->previousRegion();
}

void ProgramCaptureFlows::captureFullScreen()
{
    m_flows->captureFullScreen();
}

void ProgramCaptureFlows::chooseWindow(int timerSeconds, std::function<void()> onEnd)
{
    m_flows->chooseWindow(timerSeconds, std::move(onEnd));
}

void ProgramCaptureFlows::startTimerCapture(int seconds)
{
    m_flows->startTimerCapture(seconds);
}

void ProgramCaptureFlows::startRecording()
{
    if (m_recording)
        m_recording->start();
    else
        m_flows->startRecording();
}

void ProgramCaptureFlows::startScrolling()
{
    if (m_scrolling)
        m_scrolling->start();
    else
        m_flows->startScrolling();
}

void ProgramCaptureFlows::showCaptureBar()
{
    if (m_captureBar)
        m_captureBar->show();
    else
        m_flows->showCaptureBar();
}

bool ProgramCaptureFlows::windowPickerActive() const
{
    return m_flows->windowPickerActive();
}

bool ProgramCaptureFlows::countdownActive() const
{
    return m_flows->countdownActive();
}

bool ProgramCaptureFlows::captureBarVisible() const
{
    // Asks the same object that showCaptureBar() would show, so the answer matches the bar the
    // user gets.
    return m_captureBar ? m_captureBar->isVisible() : m_flows->captureBarVisible();
}

void ProgramCaptureFlows::setPerform(std::function<void(CaptureAction)> perform)
{
    // Only the bar takes the callback; without one it is dropped, not passed to the window flows.
    if (m_captureBar)
        m_captureBar->setPerform(std::move(perform));
}
