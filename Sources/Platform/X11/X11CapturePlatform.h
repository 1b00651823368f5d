#pragma once

#include "Platform/Capture/CapturePlatform.h"

#include <QMutex>

class EwmhWindowList;
class GlobalHotKeyGrabber;
class XcbConnection;

// The capture platform of an X11 session: grabs through XCB (MIT-SHM), the screens from Qt and RandR,
// the window manager's EWMH window list, passive key grabs for the hot keys, XInput 2 for watching
// input, XTEST for the wheel and the screen-saver extension for the idle time. The grabber, the window
// list, the wheel and the idle time share one connection; the hot keys (and each hot-key group) keep
// their own, so that their grabs never wait behind a read. Without an X server every grab fails and
// the lists are empty.
class X11CapturePlatform final : public CapturePlatform
{
    Q_OBJECT

public:
    // `display`: the connection the grabber and the window list share; one of its own when none.
    explicit X11CapturePlatform(std::shared_ptr<XcbConnection> display = {}, QObject *parent = nullptr);
    ~X11CapturePlatform() override;

    std::shared_ptr<ScreenGrabber> grabber() override;
    QList<ScreenDescription> screens() override;
    std::shared_ptr<WindowList> windowList() override;
    std::shared_ptr<WindowList> separateWindowList() override;
    QImage windowIcon(quint32 window, int side) override;
    HotKeyGrab registerHotKey(int id, quint32 keysym, Modifiers modifiers) override;
    void unregisterHotKeys() override;
    QList<KeyCombination> heldCombinations(const QList<KeyCombination> &candidates) override;
    std::optional<quint32> baseKeysym(quint32 nativeScanCode) override;
    HotKeyGroup *hotKeyGroup(QObject *parent) override;
    InputWatch *watchInput(QObject *parent) override;
    bool canWatchInput() override;
    std::unique_ptr<PointerWheel> pointerWheel() override;
    std::optional<double> idleSeconds() override;
    bool reduceMotion() override;
    bool isFirstPress(const QKeyEvent &event) override;
    void readDesktopSettings() override;
    bool windowsOnDisplay() override;
    void flush() override;
    quint32 sendFence() override;
    bool fencePassed(quint32 fence) override;
    void dropFence(quint32 fence) override;
    void whenCaughtUp(QObject *context, std::function<void()> work, int deadlineMs) override;

private:
    std::shared_ptr<XcbConnection> display();

    QMutex m_openLock;
    bool m_opened = false;
    std::shared_ptr<XcbConnection> m_display;
    std::shared_ptr<ScreenGrabber> m_grabber;
    std::shared_ptr<EwmhWindowList> m_windows;
    // Made at the first hot key: it connects to the server on its own.
    GlobalHotKeyGrabber *m_hotKeys = nullptr;
};
