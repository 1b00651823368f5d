#pragma once

#include "Framewright/Services/SelectionController.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <functional>
#include <optional>

struct AfterCaptureSettings;

// The capture flows that the dispatcher and the capture bar start: one entry for each kind of capture,
// whoever asks for it. Each starts one capture, reports its own failures and, while it holds the
// screen, sets the application's busy flag.
class CaptureFlows
{
public:
    virtual ~CaptureFlows() = default;

    // after replaces the stored after-capture settings of screenshots when given.
    virtual void captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after) = 0;
    virtual void capturePreviousArea() = 0;
    // The remembered previous area while it still fits a connected display: what Capture Previous
    // Area would take now.
    virtual std::optional<CaptureRegion> previousRegion() const = 0;
    // The display under the pointer: at once for 0 seconds, else after a countdown over it (the display
    // is the one under the pointer now, not when the count ends).
    virtual void captureFullScreen(int timerSeconds) = 0;
    // Lets the user pick a window; onEnd (when given) runs once the pick has ended either way.
    virtual void chooseWindow(int timerSeconds, std::function<void()> onEnd) = 0;
    virtual void startTimerCapture(int seconds) = 0;
    virtual void startRecording() = 0;
    virtual void startScrolling() = 0;
    virtual void showCaptureBar() = 0;

    // What the flows hold on screen now.
    virtual bool windowPickerActive() const = 0;
    virtual bool countdownActive() const = 0;
    virtual bool captureBarVisible() const = 0;

    // The dispatcher, which runs an action as a tray menu item does (the capture bar's tools); the
    // application sets it once at launch.
    virtual void setPerform(std::function<void(CaptureAction)> perform) { (void)perform; }
};
