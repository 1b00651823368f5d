/*
 * Connects the stored shortcuts to the desktop's hot keys and keeps the menus in step with them.
 * registerShortcuts installs the backend handlers and the store observers, then registerHotKeys
 * drops the current grabs and tries the whole set again. Combinations that could not be grabbed go
 * to the store as unavailable, and a timer or the opening of the menu tries them again through
 * retryUnavailableHotKeys. unregisterShortcuts takes the same pieces down, after which
 * registerShortcuts may be called anew.
 */
#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/HotKeyBackend.h"
#include "Framewright/App/HotKeyRegistration.h"
#include "Framewright/App/MenuWidgets.h"
#include "Framewright/App/StatusMenu.h"
#include "Framewright/Services/AppEnvironment.h"
#include "Framewright/Shortcuts/ShortcutStore.h"

#include <QAction>
#include <QTimer>

// May be called again: the flag and the two stored connections keep handlers and observers from
// being installed twice, while the grabs are renewed on each call.
void AppDelegate::registerShortcuts()
{
    HotKeyBackend &backend = m_environment.hotKeys();
    if (!m_hotKeyHandlerInstalled) {
        // The backend belongs to the environment, not to the delegate, so its handlers hold a
        // guarded pointer that turns null when the delegate is gone.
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
                    // The id is the raw value that registerHotKeys passed to grab; one that
                    // matches no action is ignored.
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
        m_shortcutsObserver = connect(&m_shortcuts, &ShortcutStore::FramewrightShortcutsDidChange, this, [this] {
            registerHotKeys();
            rebuildMenu();
            installMainMenu();
        });
    }
    if (!m_unavailableObserver) {
        // A combination another program took or let go: the menus show the keys that work.
        m_unavailableObserver = connect(&m_shortcuts, &ShortcutStore::unavailableChanged, this, [this] {
            // An open menu is changed in place, because rebuildMenu would replace it and delete
            // the old one under the user's pointer.
            if (m_statusMenu && m_statusMenu->isVisible())
                refreshMenuKeys(m_statusMenu);
            else
                rebuildMenu();
            installMainMenu();
        });
    }
    registerHotKeys();
}

void AppDelegate::retryUnavailableHotKeys()
{
    if (m_shortcuts.unavailable().isEmpty() || !m_hotKeyHandlerInstalled)
        return;
    // registerHotKeys leaves a running timer alone, so the step from the short first delay to the
    // longer interval has to happen here.
    if (m_regrabTimer)
        m_regrabTimer->setInterval(regrabInterval);
    registerHotKeys();
}

void AppDelegate::refreshMenuKeys(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        const MenuCommand command = MenuWidgets::command(action);
        const std::optional<CaptureAction> captureAction
            = command.app == AppCommand::menuAction ? CaptureActions::fromRawValue(command.tag) : std::nullopt;
        if (!captureAction)
            continue;
        const MenuEntry entry = StatusMenu::actionEntry(*captureAction, m_shortcuts);
        const QString title = MenuWidgets::title(action);
        // QMenu shows the text after a tab in its shortcut column: title "Area" with key text
        // "Ctrl+1" becomes "Area\tCtrl+1". Without a key the title stands alone.
        action->setText(entry.keyText.isEmpty() ? title : title + QLatin1Char('\t') + entry.keyText);
        action->setShortcut(entry.key);
    }
}

void AppDelegate::registerHotKeys()
{
    HotKeyBackend &backend = m_environment.hotKeys();
    // Released before the recording check, so that while the store records a shortcut the program
    // holds no combination itself and the keys can reach the recorder.
    backend.releaseAll();
    if (m_shortcuts.recording())
        return;
    // X11 has no shared registration: a combination another program holds is tried again shortly,
    // then every minute (and when the menu opens) until it is ours.
    if (!m_regrabTimer) {
        m_regrabTimer = new QTimer(this);
        connect(m_regrabTimer, &QTimer::timeout, this, &AppDelegate::retryUnavailableHotKeys);
    }
    const HotKeyRegistration registration
        = HotKeyRegistration::run(ShortcutStore::actions(), m_shortcuts.shortcuts(), ShortcutStore::whileRecording(),
            recorder().isActive(), [&backend](CaptureAction action, const Shortcut &shortcut) {
                return backend.grab(CaptureActions::rawValue(action), shortcut);
            });
    m_shortcuts.setOwnGrabs(registration.held);
    // An unchanged result is not stored again, so a retry that gains nothing gives the menus no
    // reason to be redone.
    if (registration.unavailable != m_shortcuts.unavailable())
        m_shortcuts.setUnavailable(registration.unavailable);
    if (registration.unavailable.isEmpty())
        m_regrabTimer->stop();
    else if (!m_regrabTimer->isActive())
        m_regrabTimer->start(firstRegrabDelay);
}

// Clearing the installed flag also makes retryUnavailableHotKeys return early, so a menu opened
// afterwards does not grab the keys again.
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
    if (m_unavailableObserver) {
        disconnect(m_unavailableObserver);
        m_unavailableObserver = {};
    }
    if (m_regrabTimer)
        m_regrabTimer->stop();
}
