#include "Framewright/App/HotKeyRegistration.h"

HotKeyRegistration HotKeyRegistration::run(const QList<CaptureAction> &actions,
    const QHash<CaptureAction, Shortcut> &shortcuts, const QSet<CaptureAction> &whileRecording, bool recordingActive,
    const std::function<HotKeyBackend::Grab(CaptureAction, const Shortcut &)> &grab)
{
    HotKeyRegistration result;
    QSet<Shortcut> taken;
    for (CaptureAction action : actions) {
        if (whileRecording.contains(action) && !recordingActive)
            continue;
        const auto found = shortcuts.constFind(action);
        if (found == shortcuts.cend())
            continue;
        const Shortcut &shortcut = found.value();
        if (taken.contains(shortcut))
            continue;
        taken.insert(shortcut);
        switch (grab(action, shortcut)) {
        case HotKeyBackend::Grab::held:
            result.registered.append(action);
            result.held.insert(shortcut);
            break;
        case HotKeyBackend::Grab::taken:
            result.unavailable.insert(action);
            break;
        case HotKeyBackend::Grab::impossible:
            break;
        }
    }
    return result;
}
