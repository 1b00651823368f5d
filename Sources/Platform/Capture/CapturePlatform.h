#pragma once

#include "FramewrightCore/Keys/Modifiers.h"
#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Input/InputWatch.h"
#include "Platform/Screens/ScreenDescription.h"
#include "Platform/Windows/WindowInfo.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class HotKeyGroup;
class QKeyEvent;
class PointerWheel;
class WindowList;

// Everything the program asks of the display system to capture it: stills of areas, screens and
// windows; the screens and the windows on them; the system-wide hot keys; watching the pointer and
// the keys; turning the wheel; the user's idle time; and the few points where the program waits for
// the display server. One platform is chosen
// at start (CapturePlatformFactory) and the features reach the display only through it, so that a
// backend is all a second display system needs. GUI thread, except where a member says otherwise.
class CapturePlatform : public QObject
{
    Q_OBJECT

public:
    enum class HotKeyGrab {
        held, // the combination reports presses from now on
        taken, // another program holds it
        impossible, // no display, no key for the combination, or the display refused otherwise
    };

    // One key combination as hot keys name it.
    struct KeyCombination
    {
        quint32 keysym = 0;
        Modifiers modifiers;
        bool operator==(const KeyCombination &) const = default;
    };

    explicit CapturePlatform(QObject *parent = nullptr);
    ~CapturePlatform() override;

    // The platform the program runs on: the one installed at start, else the factory's choice for
    // this session, made on first use. Its life ends with the application's.
    static CapturePlatform &session();
    // Makes `platform` the session's (the composition root at start, a test before it builds anything);
    // the application object owns it.
    static void install(std::unique_ptr<CapturePlatform> platform);

    // Grabs.
    // The synchronous grabs behind the asynchronous ones, for a capture that orders its grabs on a
    // thread of its own (around hiding our panels, say); thread-safe. None when the display cannot be
    // reached: every capture fails.
    virtual std::shared_ptr<ScreenGrabber> grabber() = 0;
    // Each finishes with the still, or with a GrabResult that names what failed; grabs run one at a time
    // on the platform's grab thread. A future cancelled before its grab began ends without a result and
    // without grabbing.
    QFuture<GrabResult> grabArea(const QRect &area, bool withCursor);
    QFuture<GrabResult> grabScreen(quint32 displayID, bool withCursor);
    QFuture<GrabResult> grabWindow(quint32 window, bool withCursor);
    // Cancels every grab that has not begun.
    void cancelGrabs();

    // Screens.
    virtual QList<ScreenDescription> screens() = 0;
    std::optional<ScreenDescription> screen(quint32 displayID);

    // Windows.
    // The window list, front to back, without desktop elements; none when the display cannot be reached.
    virtual std::shared_ptr<WindowList> windowList() = 0;
    // A list of its own whose reads wait behind no grab (the content list the GUI thread asks).
    virtual std::shared_ptr<WindowList> separateWindowList() = 0;
    // The window's icon at `side` pixels, null when it has none.
    virtual QImage windowIcon(quint32 window, int side) = 0;
    QList<WindowInfo> windows();
    // The frontmost window whose frame holds the root point (device pixels).
    std::optional<WindowInfo> windowAt(QPoint point);

    // Hot keys: a press of a held combination emits hotKeyPressed with its id.
    virtual HotKeyGrab registerHotKey(int id, quint32 keysym, Modifiers modifiers) = 0;
    virtual void unregisterHotKeys() = 0;
    // Those of the candidates that some program holds as hot keys now, this one included; nobody's
    // hot keys change. Nothing where the platform cannot tell.
    virtual QList<KeyCombination> heldCombinations(const QList<KeyCombination> &candidates) = 0;
    // The keysym a key types without Shift, from the native scan code of its key event; nothing where
    // the platform cannot say (the event then speaks for itself).
    virtual std::optional<quint32> baseKeysym(quint32 nativeScanCode) = 0;
    // Whether a key press on the program's own windows is a new press of its key, not the key repeating
    // while held (see FirstPresses); by default the event's own repeat flag.
    virtual bool isFirstPress(const QKeyEvent &event);
    // A group of hot keys of its own, owned by `parent`, that a part holds and releases apart from the
    // ones above (see HotKeyGroup).
    virtual HotKeyGroup *hotKeyGroup(QObject *parent) = 0;

    // Input: a watch of the pointer's buttons and the keys, owned by `parent`; inactive until started.
    virtual InputWatch *watchInput(QObject *parent) = 0;
    virtual bool canWatchInput() = 0;
    // A wheel of its own for scrolling what lies under a point (see PointerWheel).
    virtual std::unique_ptr<PointerWheel> pointerWheel() = 0;
    // Seconds since the user last touched the keyboard or the pointer; nothing where the display
    // cannot tell.
    virtual std::optional<double> idleSeconds() = 0;

    // The desktop's settings.
    // Whether the desktop asks for reduced motion, read afresh so that a change applies at once; where
    // the display cannot tell, it does not.
    virtual bool reduceMotion() { return false; }
    // Reads the desktop's settings now and follows them from then on, so that the first reader (the
    // animations a capture starts) does not wait on the display.
    virtual void readDesktopSettings() { }

    // The display server.
    // Whether the program's own windows are on this platform's display (not offscreen): a keyboard
    // grab, and pictures written straight into a window, need it.
    virtual bool windowsOnDisplay() = 0;
    // Sends what the toolkit has queued (a window shown or hidden) to the server now.
    virtual void flush() = 0;
    // A mark whose passing tells that the server has handled everything sent before it; 0 when there is
    // no server to ask. fencePassed does not wait; a fence of 0 has passed.
    virtual quint32 sendFence() = 0;
    virtual bool fencePassed(quint32 fence) = 0;
    virtual void dropFence(quint32 fence) = 0;
    // Runs `work` on the context's thread once the server has handled everything asked of it so far, at
    // the latest after `deadlineMs`, never before a later turn of the event loop, and not at all once
    // the context is gone.
    virtual void whenCaughtUp(QObject *context, std::function<void()> work, int deadlineMs = 250) = 0;

Q_SIGNALS:
    void hotKeyPressed(int id);
    // The keyboard mapping changed: the hot keys held now may name other keys; they are registered again.
    void keyboardMappingChanged();

private:
    QFuture<GrabResult> grab(std::function<GrabResult(ScreenGrabber &)> work);

    QThreadPool m_grabThread;
    QMutex m_waitingLock;
    // The grabs that have not begun, by their number.
    QHash<quint64, QFuture<GrabResult>> m_waiting;
    quint64 m_nextGrab = 0;
};
