#include "Framewright/App/TrayMenu.h"

#include "Framewright/Shortcuts/ShortcutStore.h"

namespace TrayMenu {

const QList<QList<CaptureAction>> &sections()
{
    using A = CaptureAction;
    static const QList<QList<CaptureAction>> all {
        { A::allInOne, A::area, A::areaSnap, A::previous, A::window, A::fullscreen, A::scrolling, A::timer, A::ocr },
        { A::recording },
        { A::pin, A::desktop },
        { A::captureHistory, A::history, A::openFile, A::openClipboard },
    };
    return all;
}

MenuEntry actionEntry(CaptureAction action, const ShortcutStore &shortcuts)
{
    MenuEntry entry
        = MenuEntry::item(CaptureActions::title(action), MenuCommand::forAction(CaptureActions::rawValue(action)));
    // A combination another program holds does nothing for us, so the item shows no key for it.
    const std::optional<Shortcut> shortcut = shortcuts.shortcut(action);
    if (shortcut && !shortcuts.unavailable().contains(action)) {
        entry.key = shortcut->keyEquivalent();
        entry.keyText = shortcut->description();
    }
    entry.symbol = CaptureActions::symbol(action);
    return entry;
}

QString displayVersion(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    const bool threeParts = parts.size() == 3
        && std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.isEmpty(); });
    if (threeParts && version.endsWith(QLatin1String(".0")))
        return version.chopped(2);
    return version;
}

QString featureCount(const QString &updateVersion, const std::optional<UpdateController::Notes> &notes)
{
    if (!notes || notes->version != updateVersion || notes->newFeatureCount <= 0)
        return {};
    if (notes->newFeatureCount == 1)
        return QStringLiteral(" · 1 new feature");
    return QStringLiteral(" · %1 new features").arg(notes->newFeatureCount);
}

std::optional<MenuEntry> updateItem(
    const UpdateController::State &state, const std::optional<UpdateController::Notes> &notes)
{
    const QString version = displayVersion(state.version);
    MenuEntry entry;
    switch (state.stage) {
    case UpdateController::Stage::available:
        entry
            = MenuEntry::item(QStringLiteral("Update Available…"), MenuCommand::delegate(AppCommand::checkForUpdates));
        entry.toolTip = QStringLiteral("Lumatrope %1 is ready to download").arg(version);
        break;
    case UpdateController::Stage::downloading:
        entry
            = MenuEntry::item(QStringLiteral("Update Available…"), MenuCommand::delegate(AppCommand::checkForUpdates));
        entry.toolTip = QStringLiteral("Downloading Lumatrope %1").arg(version);
        break;
    case UpdateController::Stage::ready:
        entry = MenuEntry::item(
            QStringLiteral("Install Update and Relaunch"), MenuCommand::delegate(AppCommand::installUpdate));
        entry.toolTip = QStringLiteral("Lumatrope %1 is ready").arg(version) + featureCount(state.version, notes);
        break;
    case UpdateController::Stage::installing:
    case UpdateController::Stage::idle:
    case UpdateController::Stage::checking:
        return std::nullopt;
    }
    entry.symbol = QStringLiteral("arrow.down.circle");
    return entry;
}

void addMenuEnd(QList<MenuEntry> &menu, bool checksForUpdates, bool settings)
{
    menu.append(MenuEntry::separatorEntry());
    menu.append(MenuEntry::item(QStringLiteral("About Lumatrope"), MenuCommand::delegate(AppCommand::about)));
    if (checksForUpdates)
        menu.append(
            MenuEntry::item(QStringLiteral("Check for Updates…"), MenuCommand::delegate(AppCommand::checkForUpdates)));
    if (settings) {
        menu.append(MenuEntry::separatorEntry());
        menu.append(MenuEntry::item(QStringLiteral("Settings…"), MenuCommand::delegate(AppCommand::showSettings)));
    }
    menu.append(MenuEntry::separatorEntry());
    menu.append(MenuEntry::item(QStringLiteral("Quit Lumatrope"), MenuCommand::delegate(AppCommand::quit)));
}

QList<MenuEntry> entries(const ShortcutStore &shortcuts, const State &state)
{
    QList<MenuEntry> menu;
    const std::optional<MenuEntry> update = updateItem(state.update, state.notes);
    if (update) {
        menu.append(*update);
        menu.append(MenuEntry::separatorEntry());
    }
    bool first = true;
    for (const QList<CaptureAction> &section : sections()) {
        if (!first)
            menu.append(MenuEntry::separatorEntry());
        first = false;
        for (CaptureAction action : section) {
            MenuEntry entry = actionEntry(action, shortcuts);
            if (action == CaptureAction::openFile)
                entry.command = MenuCommand::delegate(AppCommand::openFile, CaptureActions::rawValue(action));
            else if (action == CaptureAction::openClipboard)
                entry.command = MenuCommand::delegate(AppCommand::openClipboard, CaptureActions::rawValue(action));
            else if (action == CaptureAction::previous)
                entry.enabled = state.previousAreaAvailable;
            else if (action == CaptureAction::desktop && state.desktopIconsHiddenByUser)
                entry.title = QStringLiteral("Show Desktop Icons");
            menu.append(entry);
        }
    }
    addMenuEnd(menu, !update.has_value(), true);
    return menu;
}

} // namespace TrayMenu
