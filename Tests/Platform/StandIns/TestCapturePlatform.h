#pragma once

#include "Platform/Capture/CapturePlatform.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>

// A capture platform without a display: canned screens and windows, stills painted from one canned
// picture of the root window, hot keys and input that the test presses itself, a wheel that keeps its
// turns and an idle time the test sets. Grabs can be made to fail, or held until the test lets them go
// (to cancel one that has not begun).
class TestCapturePlatform final : public CapturePlatform
{
    Q_OBJECT

public:
    explicit TestCapturePlatform(QObject *parent = nullptr);
    ~TestCapturePlatform() override;

    // What the display shows: the screens, the windows front to back, and the root window's picture
    // (device pixels) that every grab cuts its still from.
    void setScreens(const QList<ScreenDescription> &screens) { m_screens = screens; }
    void setWindows(const QList<WindowInfo> &windows);
    void setRootPicture(const QImage &picture);
    // Every grab from now on fails so; GrabError::None grabs again.
    void failGrabs(GrabError error);
    // While held, a grab that begins waits until release() lets one through.
    void holdGrabs();
    void release();
    // Grabs that got through to the picture, and grabs that reached the grabber (held ones too).
    int grabCount() const;
    int begunGrabs() const;
    // The screen is unreachable: no grabber and no window list, as on a session without a display.
    void disconnect();

    // Presses a hot key held now, as the display would report it.
    bool pressHotKey(int id);
    QHash<int, std::pair<quint32, Modifiers>> heldHotKeys() const { return m_hotKeys; }
    // Combinations another program holds.
    void takeByOthers(quint32 keysym, Modifiers modifiers);
    // Presses a pointer button on every input watch that is active.
    void pressButton(int button, QPoint position);
    // Presses a combination that a hot-key group holds now, as the display would report it to that
    // group; false when no group holds it.
    bool pressGroupKey(quint32 keysym, Modifiers modifiers = {});
    // The combinations the hot-key groups hold now.
    QList<std::pair<quint32, Modifiers>> groupKeys() const;

    // One turn of a wheel: where, and how many notches.
    struct WheelTurn
    {
        QPoint point;
        int notches = 0;
        bool operator==(const WheelTurn &) const = default;
    };
    // The turns of every wheel that the display took, in order; thread-safe.
    QList<WheelTurn> wheelTurns() const;
    // From now on every turn fails (the display takes none), or goes through again.
    void failWheel(bool fail);
    // What idleSeconds answers; nothing at first, as where the display cannot tell.
    void setIdleSeconds(std::optional<double> seconds) { m_idleSeconds = seconds; }

    std::shared_ptr<ScreenGrabber> grabber() override;
    QList<ScreenDescription> screens() override { return m_screens; }
    std::shared_ptr<WindowList> windowList() override;
    std::shared_ptr<WindowList> separateWindowList() override { return windowList(); }
    QImage windowIcon(quint32 window, int side) override;
    HotKeyGrab registerHotKey(int id, quint32 keysym, Modifiers modifiers) override;
    void unregisterHotKeys() override { m_hotKeys.clear(); }
    QList<KeyCombination> heldCombinations(const QList<KeyCombination> &candidates) override;
    // Offscreen, a key event's own key speaks for it.
    std::optional<quint32> baseKeysym(quint32) override { return std::nullopt; }
    HotKeyGroup *hotKeyGroup(QObject *parent) override;
    InputWatch *watchInput(QObject *parent) override;
    bool canWatchInput() override { return true; }
    std::unique_ptr<PointerWheel> pointerWheel() override;
    std::optional<double> idleSeconds() override { return m_idleSeconds; }
    bool windowsOnDisplay() override { return false; }
    void flush() override { }
    quint32 sendFence() override { return 0; }
    bool fencePassed(quint32) override { return true; }
    void dropFence(quint32) override { }
    void whenCaughtUp(QObject *context, std::function<void()> work, int deadlineMs) override;

private:
    class Grabber;
    class Windows;
    class Watch;
    class KeyGroup;
    class Wheel;
    struct WheelLog;

    // Whether another than `group` holds the combination: another program, the hot keys or a group.
    bool heldElsewhere(quint32 keysym, Modifiers modifiers, const KeyGroup *group) const;

    QList<ScreenDescription> m_screens;
    std::shared_ptr<Grabber> m_grabber;
    std::shared_ptr<Windows> m_windows;
    bool m_connected = true;
    QHash<int, std::pair<quint32, Modifiers>> m_hotKeys;
    QList<std::pair<quint32, Modifiers>> m_takenByOthers;
    QList<QPointer<Watch>> m_watches;
    QList<QPointer<KeyGroup>> m_groups;
    std::shared_ptr<WheelLog> m_wheel;
    std::optional<double> m_idleSeconds;
};
