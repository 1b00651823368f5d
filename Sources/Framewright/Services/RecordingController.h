#pragma once

#include <functional>

class DrawingOverlay;
class QSystemTrayIcon;

// The screen recording.
class RecordingController
{
public:
    enum class Lifecycle { idle, starting, recording, finishing };

    virtual ~RecordingController() = default;

    // True from the moment a take starts until it is cleaned up (false again when a start is abandoned).
    virtual bool isActive() const = 0;
    virtual Lifecycle lifecycle() const = 0;
    // The drawing overlay of the running recording, or none.
    virtual DrawingOverlay *drawing() const = 0;
    // Called on the GUI thread every time isActive flips.
    virtual void setOnActiveChange(std::function<void()> onActiveChange) = 0;

    virtual void pauseAction() = 0;
    virtual void restartAction() = 0;
    virtual void stopAction() = 0;
    // The program is ending: a take being recorded stops and is stored as its Stop stores it, one being
    // finished ends its finishing, nothing new begins; done runs once the take is idle.
    virtual void finishForQuit(std::function<void()> done) { done(); }

    // The shell's tray icon, which a take turns into its stop button and clock; none without a tray.
    virtual void setTrayIcon(QSystemTrayIcon *) { }
};
