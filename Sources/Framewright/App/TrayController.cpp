/*
 * Keeps the tray icon, its menu and the main menu in step with the shortcuts and the program's
 * state. showIcon() lets the watcher probe settle before makeIcon() creates the icon, while
 * rebuildMenu() may run before or after that; whichever comes second joins the menu to the icon.
 * Picks from both menus leave through commandChosen. Once the icon exists, its picture is changed
 * here only while no recording runs.
 */
#include "Framewright/App/TrayController.h"

#include "Framewright/App/MainMenu.h"
#include "Framewright/App/MainMenuModel.h"
#include "Framewright/App/MenuState.h"
#include "Framewright/App/MenuWidgets.h"
#include "Framewright/App/TrayMenu.h"
#include "Framewright/Shell/TrayGlyph.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Platform/Desktop/TrayWatcherProbe.h"
#include "Platform/Log/SystemLog.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace {

QIcon trayIconImage(bool updateReady)
{
    const QImage &glyph = updateReady ? TrayGlyph::withDot() : TrayGlyph::plain();
    return QIcon(TrayGlyph::haloed(glyph));
}

} // namespace

TrayController::TrayController(const ShortcutStore &shortcuts, const MenuState &state, QObject *parent)
    : QObject(parent), m_shortcuts(shortcuts), m_state(state)
{
    m_mainMenu = new MainMenu([this](const MenuCommand &command) { Q_EMIT commandChosen(command); },
        [this](QAction *action, const MenuCommand &command) { updateMenuState(action, command); }, this);
    connect(&m_shortcuts, &ShortcutStore::unavailableChanged, this, &TrayController::showAvailableKeys);
    // Asked from the start, so that the answer is usually in before the icon is wanted.
    m_watcherProbe = new TrayWatcherProbe(this);
    connect(m_watcherProbe, &TrayWatcherProbe::watcherSilent, this, [] {
        SystemLog::warning(QStringLiteral("The desktop's status icon service does not answer; Lumatrope's tray "
                                          "icon shows once it does. The hot keys work meanwhile."));
    });
}

TrayController::~TrayController()
{
    // Neither the icon nor the menu has a parent, so both are deleted by hand. The icon goes first
    // because it still refers to the menu, which it does not own.
    delete m_icon;
    delete m_menu.data();
}

void TrayController::showIcon()
{
    // A second call while the probe is still waiting must not queue another makeIcon().
    if (m_iconWanted)
        return;
    m_iconWanted = true;
    m_watcherProbe->whenSettled(this, [this] { makeIcon(); });
}

void TrayController::whenIconMade(QObject *context, std::chrono::milliseconds patience, std::function<void()> work)
{
    if (m_icon) {
        work();
        return;
    }
    // The signal and the timer share this one function. Whichever fires first empties it, and the
    // other then finds nothing to run.
    auto once = std::make_shared<std::function<void()>>(std::move(work));
    const auto run = [once] {
        if (!*once)
            return;
        // Moved out and cleared before the call, so that work which runs an event loop cannot be
        // started again by the timer in the meantime.
        const std::function<void()> pending = std::move(*once);
        *once = nullptr;
        pending();
    };
    connect(this, &TrayController::iconMade, context, run, Qt::SingleShotConnection);
    QTimer::singleShot(patience, context, run);
}

bool TrayController::trayAvailable() const
{
    if (!m_watcherProbe->isSettled())
        return true;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::makeIcon()
{
    if (m_icon)
        return;
    m_icon = new QSystemTrayIcon(trayIconImage(false));
    m_icon->setToolTip(QStringLiteral("Lumatrope"));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a plain click and Context the right button; a double or middle click does
        // nothing here. With a menu in place the right button is left to the icon's own context
        // menu.
        const bool click = reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context;
        // The menu is made once the icon shows; a click in that moment makes it at once, and the right
        // button, which found no menu to open, opens it here.
        const bool menuWasMissing = !m_menu;
        if (click && menuWasMissing)
            rebuildMenu();
        // While a take runs, a click on the icon stops it instead.
        if ((reason == QSystemTrayIcon::Trigger || menuWasMissing) && click && !m_state.recording())
            m_menu->popup(QCursor::pos());
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        SystemLog::warning(QStringLiteral("Lumatrope has no status icon: the desktop offers no system tray. The "
                                          "program keeps running; its hot keys still work."));
    // A menu built before the icon was made (the watcher answered late) is its menu from the start.
    if (m_menu) {
        m_icon->setContextMenu(m_menu);
        // rebuildMenu() had no icon to mark at the time, so the dot for a waiting update is worked
        // out here.
        if (!m_state.recording())
            m_icon->setIcon(trayIconImage(TrayMenu::updateItem(m_state.update(), m_state.updateNotes()).has_value()));
    }
    // Shown even where no tray was found, as Qt adds a visible icon by itself once a tray turns
    // up. The signal follows last, so its receivers find icon() set.
    m_icon->show();
    Q_EMIT iconMade();
}

void TrayController::rebuildMenu()
{
    // A snapshot: a later change of the update or the desktop icons reaches the tray menu only
    // through another rebuild.
    TrayMenu::State state;
    state.previousAreaAvailable = m_state.previousAreaAvailable();
    state.desktopIconsHiddenByUser = m_state.desktopIconsHiddenByUser();
    state.update = m_state.update();
    state.notes = m_state.updateNotes();
    const bool updateShown = TrayMenu::updateItem(state.update, state.notes).has_value();

    // The tray menu enables its items itself; only the previous-area item changes while it stays.
    QMenu *menu = MenuWidgets::buildMenu(TrayMenu::entries(m_shortcuts, state),
        [this](const MenuCommand &command) { Q_EMIT commandChosen(command); }, {});
    // Slots run in the order they were connected, so the previous-area item is already current
    // when menuAboutToShow goes out further down.
    connect(menu, &QMenu::aboutToShow, this, &TrayController::updatePreviousAreaItem);
    // Each opening starts with no item chosen. A menu closed by a change of the active window just as
    // it opened still took the keys pressed for it, and kept the item they reached for the next time.
    connect(menu, &QMenu::aboutToShow, menu, [menu] { menu->setActiveAction(nullptr); });
    connect(menu, &QMenu::aboutToShow, this, &TrayController::menuAboutToShow);
    // The old menu is kept until the icon has the new one. It goes by deleteLater because a
    // rebuild may be running inside one of its own signals.
    QMenu *old = m_menu;
    m_menu = menu;
    if (m_icon) {
        m_icon->setContextMenu(menu);
        // While a recording runs, its controls own the icon.
        if (!m_state.recording())
            m_icon->setIcon(trayIconImage(updateShown));
    }
    if (old)
        old->deleteLater();
    Q_EMIT menuRebuilt();
}

void TrayController::updateMainMenu()
{
    for (WindowMenus menus : { WindowMenus::library, WindowMenus::editor })
        m_mainMenu->setEntries(menus, MainMenuModel::entries(menus));
}

void TrayController::showAvailableKeys()
{
    // Replacing a menu the user has open would close it under the pointer, so only its key texts
    // change.
    if (m_menu && m_menu->isVisible())
        refreshMenuKeys(m_menu);
    else
        rebuildMenu();
    updateMainMenu();
}

void TrayController::refreshMenuKeys(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        const MenuCommand command = MenuWidgets::command(action);
        const std::optional<CaptureAction> captureAction
            = command.app == AppCommand::menuAction ? CaptureActions::fromRawValue(command.tag) : std::nullopt;
        // Separators, submenus and commands that stand for no capture action keep their text.
        if (!captureAction)
            continue;
        const MenuEntry entry = TrayMenu::actionEntry(*captureAction, m_shortcuts);
        const QString title = MenuWidgets::title(action);
        // The shown text is the bare title, a tab and the key words. Starting from the bare title
        // keeps old keys from piling up, and with no key the tab goes too.
        action->setText(entry.keyText.isEmpty() ? title : title + QLatin1Char('\t') + entry.keyText);
        action->setShortcut(entry.key);
    }
}

void TrayController::updatePreviousAreaItem()
{
    if (!m_menu)
        return;
    const bool available = m_state.previousAreaAvailable();
    for (QAction *action : m_menu->actions()) {
        const MenuCommand command = MenuWidgets::command(action);
        // The whole command is compared, so an item of another kind that happens to carry the same
        // tag is not touched.
        if (command == MenuCommand::forAction(CaptureActions::rawValue(CaptureAction::previous)))
            action->setEnabled(available);
    }
}

void TrayController::updateMenuState(QAction *action, const MenuCommand &command) const
{
    if (command.app == AppCommand::checkForUpdates) {
        // Greyed out while a check is under way, so a second one cannot be started from this menu.
        action->setEnabled(m_state.update().stage != UpdateController::Stage::checking);
        return;
    }
    const std::optional<CaptureAction> captureAction
        = command.app == AppCommand::menuAction ? CaptureActions::fromRawValue(command.tag) : std::nullopt;
    if (!captureAction) {
        // Items without a capture action have no condition here and are switched on each time.
        action->setEnabled(true);
        return;
    }
    switch (*captureAction) {
    case CaptureAction::desktop:
        // Worked out anew whenever the menu asks, so the title turns back once the icons are shown
        // again; retitle() keeps the key words behind it.
        MenuWidgets::retitle(action,
            m_state.desktopIconsHiddenByUser() ? QStringLiteral("Show Desktop Icons")
                                               : CaptureActions::title(CaptureAction::desktop));
        action->setEnabled(true);
        break;
    case CaptureAction::previous:
        action->setEnabled(m_state.previousAreaAvailable());
        break;
    default:
        action->setEnabled(true);
        break;
    }
}
