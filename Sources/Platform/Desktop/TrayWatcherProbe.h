#pragma once

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <functional>

// Whether Qt may look for a StatusNotifierItem panel without stalling the program.
//
// Qt decides once per process whether tray icons go to such a panel. It asks the panel's watcher
// (org.kde.StatusNotifierWatcher) with blocking calls on the GUI thread, up to 25 s each when the
// watcher is installed but hung, and keeps the answer it got, "no panel" after a stall, for the rest
// of the run. So the program asks first, asynchronously: the question is settled once there is no
// watcher or the watcher has answered anything at all, and only then may a tray icon be made or the
// tray's availability be asked of Qt. A watcher that stays silent is asked again until it answers or
// goes away. GUI thread.
class TrayWatcherProbe : public QObject
{
    Q_OBJECT

public:
    // Asks the session bus at once.
    explicit TrayWatcherProbe(QObject *parent = nullptr);
    // Asks on `bus` (tests hand a private bus).
    explicit TrayWatcherProbe(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isSettled() const { return m_settled; }
    // Runs `work` once the question is settled: on this turn when it is already, with `context` alive.
    void whenSettled(QObject *context, std::function<void()> work);

    // How long one question to the watcher may wait before it is asked again. A silent watcher is
    // also reported once, after the first of these.
    static constexpr std::chrono::milliseconds patience { 3000 };

Q_SIGNALS:
    // Once: there is no watcher, or it answered.
    void settled();
    // Once, when the watcher first outlasts the patience (the icon waits for it).
    void watcherSilent();

private:
    void askOwner();
    void askWatcher();
    void settle();

    QDBusConnection m_bus;
    bool m_settled = false;
    bool m_silenceReported = false;
};
