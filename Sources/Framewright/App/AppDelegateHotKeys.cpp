#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/AppEnvironment.h"
#include "Framewright/App/HotKeyBackend.h"
#include "Framewright/App/HotKeyRegistration.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Platform/Notifier/Notifier.h"

void AppDelegate::registerShortcuts()
{
    HotKeyBackend &backend = m_environment.hotKeys();
    if (!m_hotKeyHandlerInstalled) {
        const QPointer<AppDelegate> self(this);
        backend.setOnPress([self](int id) {
            // The press has been taken; the action runs on a later turn, so a long one (a selection)
            // never holds up the reading of further events.
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self,
                [self, id] {
                    if (!self)
                        return;
                    if (const std::optional<CaptureAction> action = CaptureActions::fromRawValue(id))
                        self->perform(*action, false);
                },
                Qt::QueuedConnection);
        });
        backend.setOnMappingChange([self] {
            if (self)
                self->registerHotKeys();
        });
        m_hotKeyHandlerInstalled = true;
    }
    if (!m_shortcutsObserver) {
        m_shortcutsObserver = connect(&Notifier::shared(), &Notifier::FramewrightShortcutsDidChange, this, [this] {
            registerHotKeys();
            rebuildMenu();
            installMainMenu();
        });
    }
    registerHotKeys();
}

void AppDelegate::registerHotKeys()
{
    HotKeyBackend &backend = m_environment.hotKeys();
    backend.releaseAll();
    if (m_shortcuts.recording())
        return;
    const HotKeyRegistration registration
        = HotKeyRegistration::run(ShortcutStore::actions(), m_shortcuts.shortcuts(), ShortcutStore::whileRecording(),
            recorder().isActive(), [&backend](CaptureAction action, const Shortcut &shortcut) {
                return backend.grab(CaptureActions::rawValue(action), shortcut);
            });
    m_shortcuts.setOwnGrabs(registration.held);
    if (registration.unavailable != m_shortcuts.unavailable())
        m_shortcuts.setUnavailable(registration.unavailable);
}

void AppDelegate::unregisterShortcuts()
{
    HotKeyBackend &backend = m_environment.hotKeys();
    backend.releaseAll();
    if (m_hotKeyHandlerInstalled) {
        backend.setOnPress({});
        backend.setOnMappingChange({});
        m_hotKeyHandlerInstalled = false;
    }
    if (m_shortcutsObserver) {
        disconnect(m_shortcutsObserver);
        m_shortcutsObserver = {};
    }
}
