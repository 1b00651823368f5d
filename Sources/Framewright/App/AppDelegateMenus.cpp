#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/MainMenu.h"
#include "Framewright/App/MainMenuModel.h"
#include "Framewright/App/MenuWidgets.h"
#include "Framewright/App/StatusMenu.h"
#include "Framewright/Shell/StatusGlyph.h"
#include "Platform/Log/SystemLog.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

QIcon statusIcon(bool updateReady)
{
    const QImage &glyph = updateReady ? StatusGlyph::withDot() : StatusGlyph::plain();
    return QIcon(StatusGlyph::tinted(glyph, StatusGlyph::inkFor(QGuiApplication::palette())));
}

} // namespace

void AppDelegate::createStatusItem()
{
    if (m_statusItem)
        return;
    m_statusItem = new QSystemTrayIcon(statusIcon(false));
    m_statusItem->setToolTip(QStringLiteral("Lumatrope"));
    // A click on the icon opens the menu, as the right button does.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        const bool click = reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context;
        // The menu is made once the icon shows; a click in that moment makes it at once, and the right
        // button, which found no menu to open, opens it here.
        const bool menuWasMissing = !m_statusMenu;
        if (click && menuWasMissing)
            rebuildMenu();
        // While a take runs, a click on the icon stops it instead.
        if ((reason == QSystemTrayIcon::Trigger || menuWasMissing) && click && !recorder().isActive())
            m_statusMenu->popup(QCursor::pos());
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        SystemLog::warning(QStringLiteral("Lumatrope has no status icon: the desktop offers no system tray. The "
                                          "program keeps running; its hot keys still work."));
    m_statusItem->show();
    recorder().setStatusItem(m_statusItem);
}

void AppDelegate::rebuildMenu()
{
    StatusMenu::State state;
    state.previousAreaAvailable = flows().previousRegion().has_value();
    state.desktopIconsHiddenByUser = desktop().shownByUser();
    state.update = m_services.updates->state();
    state.notes = m_services.updates->notes();
    const bool updateShown = StatusMenu::updateItem(state.update, state.notes).has_value();

    // The status menu enables its items itself; only the previous-area item changes while it stays.
    QMenu *menu = MenuWidgets::buildMenu(StatusMenu::entries(m_shortcuts, state),
        [this](const MenuCommand &command) { performMenuCommand(command); }, {});
    connect(menu, &QMenu::aboutToShow, this, &AppDelegate::refreshPreviousAreaAvailability);
    // Each opening starts with no item chosen. A menu closed by a change of the active window just as
    // it opened still took the keys pressed for it, and kept the item they reached for the next time.
    connect(menu, &QMenu::aboutToShow, menu, [menu] { menu->setActiveAction(nullptr); });
    connect(menu, &QMenu::aboutToShow, this, &AppDelegate::retryUnavailableHotKeys);
    QMenu *old = m_statusMenu;
    m_statusMenu = menu;
    if (m_statusItem) {
        m_statusItem->setContextMenu(menu);
        // While a recording runs, its controller owns the icon.
        if (!recorder().isActive())
            m_statusItem->setIcon(statusIcon(updateShown));
    }
    if (old)
        old->deleteLater();
    Q_EMIT statusMenuRebuilt();
}

void AppDelegate::installMainMenu()
{
    m_mainMenu->setEntries(MainMenuModel::entries(m_shortcuts));
}

void AppDelegate::refreshPreviousAreaAvailability()
{
    if (!m_statusMenu)
        return;
    const bool available = flows().previousRegion().has_value();
    for (QAction *action : m_statusMenu->actions()) {
        const MenuCommand command = MenuWidgets::command(action);
        if (command == MenuCommand::forAction(CaptureActions::rawValue(CaptureAction::previous)))
            action->setEnabled(available);
    }
}

void AppDelegate::performMenuCommand(const MenuCommand &command)
{
    if (command.target != MenuCommand::Target::delegate)
        return;
    switch (command.app) {
    case AppCommand::none:
        break;
    case AppCommand::menuAction:
        menuAction(command.tag);
        break;
    case AppCommand::showLibrary:
        m_services.libraryWindow->show(library());
        break;
    case AppCommand::showShortcuts:
        settings().show(SettingsPane::shortcuts);
        break;
    case AppCommand::showSettings:
        settings().show(std::nullopt);
        break;
    case AppCommand::about:
        settings().show(SettingsPane::about);
        break;
    case AppCommand::openFile:
        library().openFile();
        break;
    case AppCommand::openClipboard:
        library().openClipboard();
        break;
    case AppCommand::quit:
        quit();
        break;
    case AppCommand::showWhatsNew:
        m_services.whatsNew->show();
        break;
    case AppCommand::installUpdate:
        m_services.updates->installNow();
        break;
    case AppCommand::checkForUpdates:
        m_services.updates->checkForUpdates();
        break;
    case AppCommand::showSetup:
        showSetup();
        break;
    }
}

void AppDelegate::validateMenuItem(QAction *action, const MenuCommand &command)
{
    if (command.app == AppCommand::checkForUpdates) {
        action->setEnabled(m_services.updates->state().stage != UpdateController::Stage::checking);
        return;
    }
    const std::optional<CaptureAction> captureAction
        = command.app == AppCommand::menuAction ? CaptureActions::fromRawValue(command.tag) : std::nullopt;
    if (!captureAction) {
        action->setEnabled(true);
        return;
    }
    switch (*captureAction) {
    case CaptureAction::desktop:
        MenuWidgets::retitle(action,
            desktop().shownByUser() ? QStringLiteral("Show Desktop Icons")
                                    : CaptureActions::title(CaptureAction::desktop));
        action->setEnabled(true);
        break;
    case CaptureAction::previous:
        action->setEnabled(flows().previousRegion().has_value());
        break;
    default:
        action->setEnabled(true);
        break;
    }
}
