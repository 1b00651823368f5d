#pragma once

#include "Framewright/App/HotKeyBackend.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/Shortcut.h"

#include <QHash>
#include <QList>
#include <QSet>

// One registration of the hot keys: which actions got one and which found their combination held by
// another client.
struct HotKeyRegistration
{
    QSet<CaptureAction> unavailable;
    QList<CaptureAction> registered; // in registration order
    QSet<Shortcut> held;

    // Walks the actions in order: the actions that exist only while recording are left out unless a
    // recording runs, an action without a shortcut is skipped, and the first action owns a combination
    // that several share (the later ones get no hot key and are not reported). Each remaining
    // combination is grabbed once; one that another client holds makes its action unavailable.
    static HotKeyRegistration run(const QList<CaptureAction> &actions, const QHash<CaptureAction, Shortcut> &shortcuts,
        const QSet<CaptureAction> &whileRecording, bool recordingActive,
        const std::function<HotKeyBackend::Grab(CaptureAction, const Shortcut &)> &grab);
};
