#pragma once

#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CapturableWindows.h"
#include "Framewright/Capture/CountdownController.h"
#include "Framewright/Capture/WallpaperSource.h"
#include "Framewright/Capture/WindowApps.h"
#include "Framewright/Capture/WindowPickerDesktop.h"
#include "Framewright/Selection/WindowPickerController.h"
#include "Framewright/Services/CaptureGate.h"
#include "FramewrightCore/Library/CaptureApp.h"
#include "Platform/Screens/ScreenDescription.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CapturePlatform;

// The capture flows that point at what they take or wait for it: Capture Window (the window picker,
// then one window on its own, set on the wallpaper as the settings say), a display picked in the
// picker, and the self-timer (an area, a countdown over it, then a live capture of it). One
// countdown runs at a time; a newer one cancels the older. The captures themselves, and an area the
// picker answers with, go to the area flows. GUI thread.
class WindowCaptureFlows : public QObject
{
    Q_OBJECT

public:
    // What the flows read besides their collaborators.
    struct Sources
    {
        std::unique_ptr<WindowPickerDesktop> desktop;
        // Asked only when a window capture is set on the wallpaper; none leaves it as taken.
        std::unique_ptr<WallpaperSource> wallpaper;
        // Names the application of a captured window; none names none.
        std::shared_ptr<WindowApps> apps;
    };

    struct Collaborators
    {
        CaptureGate &gate;
        CaptureService &capture;
        const PreferencesStore &preferences;
        CaptureErrorPresenter &errors;
        AppEnvironment &environment; // notices
        CapturePlatform &platform; // holds the keyboard for the picker and the self-timer's count
    };

    // The area flows outlive these.
    WindowCaptureFlows(Collaborators collaborators, Sources sources, AreaCaptureFlows &area, QObject *parent = nullptr);
    ~WindowCaptureFlows() override;

    // Lets the user pick a window; onEnd (when given) runs once the pick has ended either way.
    void chooseWindow(int timerSeconds, std::function<void()> onEnd);
    // An area, then a countdown over it, then a live capture of it.
    void startTimerCapture(int seconds);
    bool windowPickerActive() const;
    bool countdownActive() const;

    // A whole display, now (after a moment for the picker to leave the screen) or after a countdown.
    void captureScreen(quint32 displayID, int timerSeconds);
    // Runs the action 0.15 s after a countdown over the frame (Qt desktop coordinates) completed.
    void countdown(int seconds, const QRectF &frame, std::function<void()> action);

    WindowPickerController *picker() const { return m_picker; }
    CountdownController *activeCountdown() const { return m_countdown; }

Q_SIGNALS:
    // The picker's overlays are on screen (tests).
    void pickerShown();

private:
    void picked(const WindowPickerChoice &choice, int timerSeconds);
    void captureWindow(const CapturableWindow &window, int timerSeconds, bool swapBackground);
    void notice(const QString &title, const QString &message, const QString &symbol);

    Collaborators m_with;
    Sources m_sources;
    AreaCaptureFlows &m_area;
    QPointer<WindowPickerController> m_picker;
    QPointer<CountdownController> m_countdown;
    std::shared_ptr<CaptureGate::Session> m_pickerSession;
    std::function<void()> m_pickerEnd;
    int m_pickerTimer = 0;
    quint64 m_pickerRequest = 0;
};
