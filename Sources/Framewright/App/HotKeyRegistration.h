#pragma once

#include "Framewright/App/HotKeyBackend.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/Shortcut.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>

class QTimer;
class ShortcutStore;

// The program's global hot keys: the combination of every action with a shortcut is grabbed, and
// grabbed anew when the shortcuts, the keyboard mapping or the recording change. X11 has no shared
// registration: a combination another program holds is tried again shortly, then every minute (and
// when asked, as the tray menu opens) until it is ours. The store learns which combinations are ours
// and which are held elsewhere. GUI thread.
class HotKeyRegistration : public QObject
{
    Q_OBJECT

public:
    // How often combinations that another program held are tried again.
    static constexpr std::chrono::milliseconds regrabInterval { 60000 };
    // A combination may be held only for a moment (another program starting, or checking whether it
    // is free): the first retry comes soon.
    static constexpr std::chrono::milliseconds firstRegrabDelay { 2000 };

    // One pass over the actions: which got a hot key and which found their combination held by
    // another client.
    struct Result
    {
        QSet<CaptureAction> unavailable;
        QList<CaptureAction> registered; // in registration order
        QSet<Shortcut> held;
    };

    // Walks the actions in order: the actions that exist only while recording are left out unless a
    // recording runs, an action without a shortcut is skipped, and the first action owns a combination
    // that several share (the later ones get no hot key and are not reported). Each remaining
    // combination is grabbed once; one that another client holds makes its action unavailable.
    static Result run(const QList<CaptureAction> &actions, const QHash<CaptureAction, Shortcut> &shortcuts,
        const QSet<CaptureAction> &whileRecording, bool recordingActive,
        const std::function<HotKeyBackend::Grab(CaptureAction, const Shortcut &)> &grab);

    // recordingActive answers whether a take runs, which adds the keys that act on it.
    HotKeyRegistration(HotKeyBackend &backend, ShortcutStore &shortcuts, std::function<bool()> recordingActive,
        QObject *parent = nullptr);

    // Takes the presses, follows the shortcuts and the keyboard mapping, and grabs. Once is enough;
    // again, it only grabs anew.
    void start();
    // Releases every combination and no longer takes presses or follows anything.
    void stop();
    // Releases every combination and grabs anew (the recording started or ended).
    void update();
    // Grabs anew while some combination is held elsewhere.
    void retryUnavailable();

Q_SIGNALS:
    // A hot key was pressed. Reported on a later turn of the event loop, so that a long action (a
    // selection) never holds up the reading of further events.
    void actionPressed(CaptureAction action);
    // The shortcuts changed and their combinations are grabbed anew: the menus show the new keys.
    void shortcutsApplied();

private:
    HotKeyBackend &m_backend;
    ShortcutStore &m_shortcuts;
    std::function<bool()> m_recordingActive;
    bool m_started = false;
    QMetaObject::Connection m_shortcutsObserver;
    QTimer *m_regrabTimer = nullptr;
};
