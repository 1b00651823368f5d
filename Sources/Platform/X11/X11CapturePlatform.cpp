/*
 * Answers capture requests by passing them to X11 helpers, making the heavier ones only when first
 * needed. The parts that share a connection all start from display(), which settles it once under
 * m_openLock; grabber() and windowList() then build on it and keep the result for later callers.
 * Hot keys take another path: their grabber is made at the first registration and its signals are
 * passed on as the platform's own. The flush and fence calls go to QtConnection and do not use the
 * shared connection.
 */
#include "Platform/X11/X11CapturePlatform.h"

#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/Desktop/UserPresence.h"
#include "Platform/X11/Desktop/XSettings.h"
#include "Platform/X11/DisplayConnection.h"
#include "Platform/X11/HotKeys/GlobalHotKeyGrabber.h"
#include "Platform/X11/Input/GlobalInputWatch.h"
#include "Platform/X11/Keys/KeyPresses.h"
#include "Platform/X11/Keys/X11Keyboard.h"
#include "Platform/X11/QtConnection.h"
#include "Platform/X11/ServerCatchUp.h"
#include "Platform/X11/Windows/EwmhWindowList.h"
#include "Platform/X11/X11HotKeyGroup.h"
#include "Platform/X11/X11PointerWheel.h"

#include <QGuiApplication>
#include <QMutexLocker>

// m_opened is declared before m_display, so it is set while `display` still holds its pointer;
// after the move the test would always give false and a connection handed in would be replaced.
X11CapturePlatform::X11CapturePlatform(std::shared_ptr<XcbConnection> display, QObject *parent)
    : CapturePlatform(parent), m_opened(display != nullptr), m_display(std::move(display))
{ }

X11CapturePlatform::~X11CapturePlatform() = default;

std::shared_ptr<XcbConnection> X11CapturePlatform::display()
{
    // Opened at the first need, so that a program that never captures never connects twice.
    QMutexLocker lock(&m_openLock);
    if (!m_opened) {
        m_display = DisplayConnection::open();
        // Set even when the opening gave nothing, so a failed attempt is remembered and later
        // calls return null without trying again.
        m_opened = true;
    }
    return m_display;
}

std::shared_ptr<ScreenGrabber> X11CapturePlatform::grabber()
{
    // display() takes m_openLock itself and the mutex is not recursive, so it has to return before
    // the lock is taken here.
    const std::shared_ptr<XcbConnection> connection = display();
    QMutexLocker lock(&m_openLock);
    // Only success is kept: while there is a connection but no grabber, the next call tries to
    // create one again.
    if (!m_grabber && connection)
        m_grabber = XcbScreenGrabber::create(connection);
    return m_grabber;
}

QList<ScreenDescription> X11CapturePlatform::screens()
{
    return ScreenList::current();
}

std::shared_ptr<WindowList> X11CapturePlatform::windowList()
{
    const std::shared_ptr<XcbConnection> connection = display();
    QMutexLocker lock(&m_openLock);
    if (!m_windows && connection)
        m_windows = EwmhWindowList::create(connection);
    return m_windows;
}

std::shared_ptr<WindowList> X11CapturePlatform::separateWindowList()
{
    // Made without the shared connection and not stored in m_windows, so each call gives the
    // caller a list of its own.
    return EwmhWindowList::create();
}

QImage X11CapturePlatform::windowIcon(quint32 window, int side)
{
    // Called for its side effect of filling m_windows, whose concrete type has the icon() that is
    // used below; without a list the answer is a null image.
    windowList();
    return m_windows ? m_windows->icon(window, side) : QImage();
}

CapturePlatform::HotKeyGrab X11CapturePlatform::registerHotKey(int id, quint32 keysym, Modifiers modifiers)
{
    // The connections are made together with the grabber, once, so a press is not reported twice
    // however many keys are registered. Being a child of this object, the grabber is deleted with
    // it.
    if (!m_hotKeys) {
        m_hotKeys = new GlobalHotKeyGrabber(this);
        connect(m_hotKeys, &GlobalHotKeyGrabber::pressed, this, &CapturePlatform::hotKeyPressed);
        connect(
            m_hotKeys, &GlobalHotKeyGrabber::keyboardMappingChanged, this, &CapturePlatform::keyboardMappingChanged);
    }
    switch (m_hotKeys->grab(id, keysym, modifiers)) {
    case GlobalHotKeyGrabber::Grab::held:
        return HotKeyGrab::held;
    case GlobalHotKeyGrabber::Grab::taken:
        return HotKeyGrab::taken;
    case GlobalHotKeyGrabber::Grab::impossible:
        return HotKeyGrab::impossible;
    }
    // Reached only by a value outside the three enumerators, which counts as a key that cannot be
    // grabbed.
    return HotKeyGrab::impossible;
}

void X11CapturePlatform::unregisterHotKeys()
{
    // The grabber itself stays, with its signals connected, so keys can be registered again at
    // once.
    if (m_hotKeys)
        m_hotKeys->releaseAll();
}

QList<CapturePlatform::KeyCombination> X11CapturePlatform::heldCombinations(const QList<KeyCombination> &candidates)
{
    // Runs parallel to `candidates`: asked[i] is candidates[i] with its modifiers turned into an X
    // mask. If asked[0] and asked[2] of three are held, the answer is candidates 0 and 2, in the
    // caller's order and with the caller's modifiers.
    QList<X11Keyboard::Combination> asked;
    for (const KeyCombination &candidate : candidates)
        asked.append({ candidate.keysym, X11Keyboard::modifierMask(candidate.modifiers) });
    const QList<X11Keyboard::Combination> held = X11Keyboard::grabbedCombinations(asked);
    QList<KeyCombination> answer;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (held.contains(asked[i]))
            answer.append(candidates[i]);
    }
    return answer;
}

std::optional<quint32> X11CapturePlatform::baseKeysym(quint32 nativeScanCode)
{
    return X11Keyboard::baseKeysym(nativeScanCode);
}

HotKeyGroup *X11CapturePlatform::hotKeyGroup(QObject *parent)
{
    return new X11HotKeyGroup(parent);
}

InputWatch *X11CapturePlatform::watchInput(QObject *parent)
{
    return new GlobalInputWatch(parent);
}

bool X11CapturePlatform::canWatchInput()
{
    return GlobalInputWatch::available();
}

std::unique_ptr<PointerWheel> X11CapturePlatform::pointerWheel()
{
    // The first call may open the shared connection; when that fails, the wheel is still made,
    // with a null one.
    return std::make_unique<X11PointerWheel>(display());
}

std::optional<double> X11CapturePlatform::idleSeconds()
{
    return UserPresence::idleSeconds(display());
}

bool X11CapturePlatform::reduceMotion()
{
    return XSettings::reduceMotion();
}

bool X11CapturePlatform::isFirstPress(const QKeyEvent &event)
{
    return KeyPresses::isFirstPress(event);
}

void X11CapturePlatform::readDesktopSettings()
{
    // The result is dropped on purpose: the call is made only for the reading it causes.
    XSettings::current();
}

bool X11CapturePlatform::windowsOnDisplay()
{
    // Asks which platform plugin Qt runs on, not whether an X server can be reached, so it is
    // false under "wayland" or "offscreen" even with DISPLAY set.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void X11CapturePlatform::flush()
{
    QtConnection::flush();
}

quint32 X11CapturePlatform::sendFence()
{
    return QtConnection::sendFence();
}

bool X11CapturePlatform::fencePassed(quint32 fence)
{
    return QtConnection::fencePassed(fence);
}

void X11CapturePlatform::dropFence(quint32 fence)
{
    QtConnection::dropFence(fence);
}

void X11CapturePlatform::whenCaughtUp(QObject *context, std::function<void()> work, int deadlineMs)
{
    ServerCatchUp::then(context, std::move(work), deadlineMs);
}
