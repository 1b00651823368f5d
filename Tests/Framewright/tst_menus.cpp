#include "ShellFixture.h"

#include "Framewright/App/MainMenu.h"
#include "Framewright/App/MainMenuModel.h"
#include "Framewright/App/MenuWidgets.h"
#include "Framewright/App/TrayMenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The texts of a menu description, "-" for a separator.
QStringList titles(const QList<MenuEntry> &entries)
{
    QStringList result;
    for (const MenuEntry &entry : entries)
        result.append(entry.separator ? QStringLiteral("-") : entry.title);
    return result;
}

// The same list read from a built menu, so that a description and its widgets can be compared
// directly. It goes through MenuWidgets::title because an action's own text can also carry its key
// after a tab.
QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : MenuWidgets::title(action));
    return result;
}

// The part of the tray menu that stays the same with and without an update. Both status menu tests
// put their own items around it, so a new capture item is added here once.
const QStringList actionSections { "All in One", "Capture Area", "Capture Area with Snapping", "Capture Previous Area",
    "Capture Window", "Capture Full Screen", "Scrolling Capture", "Self-Timer Capture", "Capture Text", "-",
    "Record Screen", "-", "Pin to Screen", "Hide Desktop Icons", "-", "Capture History", "Library", "Open File…",
    "Open from Clipboard" };

// Looks at the top level only and returns a pointer into the given list, or nullptr when no title
// matches. The list has to outlive the pointer; a temporary list lasts until the end of the full
// expression that uses it.
const MenuEntry *submenu(const QList<MenuEntry> &entries, const QString &title)
{
    for (const MenuEntry &entry : entries) {
        if (entry.title == title)
            return &entry;
    }
    return nullptr;
}

// A window that has zoomIn but no toggleInspector, which gives the routing test one command with a
// receiver and one without. Q_OBJECT and the slots section make zoomIn known to Qt's meta-object
// system.
class Editor : public QWidget
{
    Q_OBJECT
public:
    // Counts the calls, so the test can tell one delivery from none or from two.
    int zooms = 0;
public Q_SLOTS:
    void zoomIn() { ++zooms; }
};

} // namespace

// The tray menu and the main menu: their items in order, their titles and their state.
class MenusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusMenuWithoutUpdate()
    {
        ShellFixture shell;
        QStringList expected = actionSections;
        expected << "-"
                 << "About Lumatrope"
                 << "Check for Updates…"
                 << "-"
                 << "Settings…"
                 << "-"
                 << "Quit Lumatrope";
        // A default state stands for no update: the menu starts directly with the capture items
        // and offers Check for Updates….
        QCOMPARE(titles(TrayMenu::entries(shell.shortcuts, {})), expected);

        // The built menu has to show the same titles and separators in the same order as the
        // description.
        shell.delegate->tray().rebuildMenu();
        QCOMPARE(titles(shell.delegate->tray().menu()), expected);
    }

    void statusMenuWithAReadyUpdate()
    {
        ShellFixture shell;
        TrayMenu::State state;
        state.update = { UpdateController::Stage::ready, QStringLiteral("2.4.0"), 0, 0 };
        // The notes carry the same version as the update; with another version the tooltip would
        // lose its count of features.
        state.notes = UpdateController::Notes { QStringLiteral("2.4.0"), 3 };
        const QList<MenuEntry> menu = TrayMenu::entries(shell.shortcuts, state);
        // A ready update puts its item and a separator at the very top, and Check for Updates…
        // drops out of the lower part.
        QStringList expected { "Install Update and Relaunch", "-" };
        expected << actionSections << "-"
                 << "About Lumatrope"
                 << "-"
                 << "Settings…"
                 << "-"
                 << "Quit Lumatrope";
        QCOMPARE(titles(menu), expected);
        // Joins two rules tested separately below: 2.4.0 is shortened to 2.4, and the three
        // features of the matching notes are added after the dot.
        QCOMPARE(menu.first().toolTip, QStringLiteral("Lumatrope 2.4 is ready · 3 new features"));
        QCOMPARE(menu.first().command, MenuCommand::delegate(AppCommand::installUpdate));
    }

    void updateItem_data()
    {
        // The stage travels as a plain int and is cast back in the test, so the enum needs no
        // meta-type of its own here.
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("available") << int(UpdateController::Stage::available) << "Update Available…"
                                   << "Lumatrope 2.4 is ready to download";
        QTest::newRow("downloading") << int(UpdateController::Stage::downloading) << "Update Available…"
                                     << "Downloading Lumatrope 2.4";
        QTest::newRow("ready") << int(UpdateController::Stage::ready) << "Install Update and Relaunch"
                               << "Lumatrope 2.4 is ready";
        // An empty title means that there is no item at all, not an item without text.
        QTest::newRow("installing") << int(UpdateController::Stage::installing) << ""
                                    << "";
        QTest::newRow("idle") << int(UpdateController::Stage::idle) << ""
                              << "";
        QTest::newRow("checking") << int(UpdateController::Stage::checking) << ""
                                  << "";
    }

    void updateItem()
    {
        QFETCH(int, stage);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        // Without notes the tooltips end after the version. The 10 and 20 show up in none of the
        // expected texts, not even while downloading.
        const std::optional<MenuEntry> item
            = TrayMenu::updateItem({ UpdateController::Stage(stage), QStringLiteral("2.4.0"), 10, 20 }, std::nullopt);
        // Checked before the item is opened: it has to exist exactly when the row names a title.
        QCOMPARE(item.has_value(), !title.isEmpty());
        if (item) {
            QCOMPARE(item->title, title);
            QCOMPARE(item->toolTip, detail);
            QCOMPARE(item->symbol, QStringLiteral("arrow.down.circle"));
            QVERIFY(item->key.isEmpty());
        }
    }

    void displayVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        // A final .0 is dropped from a version of three parts; the rows below mark where that rule
        // stops.
        QTest::newRow("2.4.0") << "2.4.0"
                               << "2.4";
        QTest::newRow("2.4.1") << "2.4.1"
                               << "2.4.1";
        // With two parts the zero stays, or 2.0 would shrink to a bare 2.
        QTest::newRow("2.0") << "2.0"
                             << "2.0";
        QTest::newRow("2.4.0.0") << "2.4.0.0"
                                 << "2.4.0.0";
        // Three parts by its dots, but the middle one is empty, so the text is shown untouched.
        QTest::newRow("2..0") << "2..0"
                              << "2..0";
        // The parts are read between the dots and not digit by digit: the zeros that end 10 and 20
        // stay.
        QTest::newRow("10.20.0") << "10.20.0"
                                 << "10.20";
    }

    void displayVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        QCOMPARE(TrayMenu::displayVersion(version), shown);
    }

    void featureCount_data()
    {
        QTest::addColumn<QString>("notesVersion");
        QTest::addColumn<int>("features");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("three") << "2.4.0" << 3 << " · 3 new features";
        // One feature takes the singular.
        QTest::newRow("one") << "2.4.0" << 1 << " · 1 new feature";
        QTest::newRow("none") << "2.4.0" << 0 << "";
        // Notes about 2.3.0 say nothing about the offered 2.4.0, so their three features are not
        // announced.
        QTest::newRow("other version") << "2.3.0" << 3 << "";
        QTest::newRow("no notes") << "" << -1 << "";
    }

    void featureCount()
    {
        QFETCH(QString, notesVersion);
        QFETCH(int, features);
        QFETCH(QString, suffix);
        // A count of −1 is this table's sign for having no notes at all, which differs from notes
        // that list 0 features. Both give an empty suffix.
        const std::optional<UpdateController::Notes> notes
            = features < 0 ? std::nullopt : std::optional(UpdateController::Notes { notesVersion, features });
        QCOMPARE(TrayMenu::featureCount(QStringLiteral("2.4.0"), notes), suffix);
    }

    // The library and the editor each carry File, Edit, View and Help, holding what concerns the
    // window; what the whole program does is in the tray menu.
    void windowMenuItems_data()
    {
        QTest::addColumn<int>("menus");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("edit");
        QTest::addColumn<QStringList>("view");
        // What the two Edit menus share. The closing separator belongs to it, so each window's own
        // item, Find or Crop…, can follow directly.
        const QStringList editStart { "Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All", "-", "Copy Text",
            "-" };
        QTest::newRow("library") << int(WindowMenus::library)
                                 << QStringList { "Open…", "Open from Clipboard", "-", "Save As…", "Show in Folder",
                                        "-", "Close", "Quit Lumatrope" }
                                 << (editStart + QStringList { "Find", "-", "Settings…" })
                                 << QStringList { "Show Sidebar", "Show Inspector" };
        QTest::newRow("editor") << int(WindowMenus::editor)
                                << QStringList { "Open…", "Open from Clipboard", "-", "Save As…", "-", "Close",
                                       "Quit Lumatrope" }
                                << (editStart + QStringList { "Crop…", "-", "Settings…" })
                                << QStringList { "Show Inspector", "-", "Zoom In", "Zoom Out", "Actual Size",
                                       "Zoom to Fit", "-", "Library" };
    }

    void windowMenuItems()
    {
        QFETCH(int, menus);
        QFETCH(QStringList, file);
        QFETCH(QStringList, edit);
        QFETCH(QStringList, view);
        const QList<MenuEntry> menu = MainMenuModel::entries(WindowMenus(menus));
        // Comes first for a reason: if one of the four menus were missing, the test would return
        // here, before the lines below follow the pointer from submenu.
        QCOMPARE(titles(menu), (QStringList { "File", "Edit", "View", "Help" }));
        QCOMPARE(titles(submenu(menu, "File")->children), file);
        QCOMPARE(titles(submenu(menu, "Edit")->children), edit);
        QCOMPARE(titles(submenu(menu, "View")->children), view);
        QCOMPARE(titles(submenu(menu, "Help")->children),
            (QStringList { "Set Up Lumatrope…", "What's New in Lumatrope", "Keyboard Shortcuts", "-",
                "Check for Updates…", "About Lumatrope" }));
    }

    void keysFollowTheShortcuts()
    {
        ShellFixture shell;
        // Returns the key by value, so it stays valid after a temporary list of entries is gone.
        // Both returns have to give a QKeySequence, as the lambda's return type is deduced from
        // them.
        auto keyOf = [](const QList<MenuEntry> &entries, const QString &title) {
            for (const MenuEntry &entry : entries) {
                if (entry.title == title)
                    return entry.key;
            }
            return QKeySequence();
        };
        const QList<MenuEntry> status = TrayMenu::entries(shell.shortcuts, {});
        // Capture Area has a shortcut by default (Ctrl+Alt+Super+4); Capture Window has none.
        const QKeySequence area = shell.shortcuts.shortcut(CaptureAction::area)->keyEquivalent();
        // Without this, two empty sequences would compare equal below and prove nothing.
        QVERIFY(!area.isEmpty());
        QCOMPARE(keyOf(status, "Capture Area"), area);
        QVERIFY(keyOf(status, "Capture Window").isEmpty());
        // Quit Lumatrope sits one level down, in File, and has a fixed key that comes from the
        // model without any shortcut settings.
        QCOMPARE(keyOf(submenu(MainMenuModel::entries(WindowMenus::library), "File")->children, "Quit Lumatrope"),
            QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void menusShowKeysInTheDesktopsWords()
    {
        ShellFixture shell;
        // Built without the tray or a window, so this test deletes both menus itself at the end.
        QMenu *tray = MenuWidgets::buildMenu(TrayMenu::entries(shell.shortcuts, {}), {}, {});
        QMenu *mainMenu = MenuWidgets::buildMenu(MainMenuModel::entries(WindowMenus::library), {}, {});
        // Searches the menu and one level of submenus, because the tray menu is flat while the
        // main menu's items sit under File, Edit and so on. It matches by title but returns the
        // full text, with the tab and the key if there is one.
        auto textOf = [](QMenu *menu, const QString &title) {
            for (QAction *action : menu->actions()) {
                if (MenuWidgets::title(action) == title)
                    return action->text();
                if (action->menu()) {
                    for (QAction *item : action->menu()->actions()) {
                        if (MenuWidgets::title(item) == title)
                            return item->text();
                    }
                }
            }
            return QString();
        };
        QCOMPARE(textOf(tray, "Capture Area"), QStringLiteral("Capture Area\tCtrl+Alt+Super+4"));
        // An item without a shortcut gets no tab either.
        QCOMPARE(textOf(tray, "Capture Window"), QStringLiteral("Capture Window"));
        QCOMPARE(textOf(mainMenu, "Open from Clipboard"), QStringLiteral("Open from Clipboard\tCtrl+Shift+V"));
        QCOMPARE(textOf(mainMenu, "Show Sidebar"), QStringLiteral("Show Sidebar\tCtrl+Super+S"));
        // Qt's own name for the Super key is Meta. findChildren goes down through the whole object
        // tree, so this also covers the items not looked up by name above.
        for (QMenu *menu : { tray, mainMenu }) {
            const QList<QAction *> actions = menu->findChildren<QAction *>();
            for (const QAction *action : actions)
                QVERIFY2(!action->text().contains(QLatin1String("Meta")), qPrintable(action->text()));
        }
        delete tray;
        delete mainMenu;
    }

    void mainMenuBarsFollowTheDescription()
    {
        ShellFixture shell;
        shell.delegate->launch();
        // Declared after the shell and so destroyed before it, while the shell that tracks the
        // window still exists.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        shell.delegate->adoptWindow(&window, WindowMenus::library);
        // Adopting does two things at once: the window is counted for the presence and it gets a
        // menu bar.
        QCOMPARE(shell.delegate->presence().trackedCount(), 1);
        const QList<QMenuBar *> bars = shell.delegate->tray().mainMenu().bars();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->actions().size(), 4);
        QCOMPARE(bars.first()->actions().at(3)->text(), QStringLiteral("Help"));
        // One bar per window.
        QCOMPARE(shell.delegate->tray().mainMenu().attach(&window, WindowMenus::library), bars.first());
    }

    // The library and the editors get their menu bars; settings, viewers and the small windows carry
    // none. Every one counts for the presence.
    void announcedWindowsAreTakenIn_data()
    {
        // Picks the signal by which the window is announced. The test sends every kind it doesn't
        // name, here small, as a small window.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("bar");
        QTest::newRow("library") << "library" << QStringList { "File", "Edit", "View", "Help" };
        QTest::newRow("editor") << "editor" << QStringList { "File", "Edit", "View", "Help" };
        QTest::newRow("settings, viewer") << "ordinary" << QStringList {};
        QTest::newRow("small") << "small" << QStringList {};
    }

    void announcedWindowsAreTakenIn()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, bar);
        ShellFixture shell;
        shell.delegate->launch();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        if (kind == QLatin1String("library"))
            Q_EMIT shell.arrivals->menuWindowMade(&window, WindowMenus::library);
        else if (kind == QLatin1String("editor"))
            Q_EMIT shell.arrivals->menuWindowMade(&window, WindowMenus::editor);
        else if (kind == QLatin1String("ordinary"))
            Q_EMIT shell.arrivals->windowMade(&window);
        else
            Q_EMIT shell.arrivals->smallWindowMade(&window);
        // One window is counted for each of the four kinds, with or without a bar.
        QCOMPARE(shell.delegate->presence().trackedCount(), 1);
        const QList<QMenuBar *> bars = shell.delegate->tray().mainMenu().bars();
        QCOMPARE(bars.size(), bar.isEmpty() ? 0 : 1);
        QStringList shown;
        // With no bar an empty list is walked instead, so first() is not called on an empty list
        // and shown stays empty, as the row expects.
        for (const QAction *top : bars.isEmpty() ? QList<QAction *>() : bars.first()->actions())
            shown << top->text();
        QCOMPARE(shown, bar);
        // The bar has to be a real descendant of the window, not just listed by the main menu. The
        // ! applies to the search alone, so this reads: not found exactly when no bar is expected.
        QVERIFY(!window.findChild<QMenuBar *>() == bar.isEmpty());
    }

    void mainMenuValidation()
    {
        ShellFixture shell;
        shell.delegate->launch();
        // These actions belong to no menu. updateMenuState takes the action and its command
        // separately, so single items can be checked without building the menus.
        QAction check(QStringLiteral("Check for Updates…"));
        shell.delegate->tray().updateMenuState(&check, MenuCommand::delegate(AppCommand::checkForUpdates));
        QVERIFY(check.isEnabled());
        shell.updates->setState({ UpdateController::Stage::checking, {}, 0, 0 });
        // The state is read at the time of the call, so the item has to be updated again after the
        // stage changes. While a check runs, another can't be started.
        shell.delegate->tray().updateMenuState(&check, MenuCommand::delegate(AppCommand::checkForUpdates));
        QVERIFY(!check.isEnabled());

        QAction desktop(QStringLiteral("Hide Desktop Icons"));
        const MenuCommand desktopCommand = MenuCommand::forAction(CaptureActions::rawValue(CaptureAction::desktop));
        // The title names what a click would do: icons already hidden give Show Desktop Icons, and
        // visible ones give Hide Desktop Icons.
        shell.desktop->hiddenByUser = true;
        shell.delegate->tray().updateMenuState(&desktop, desktopCommand);
        QCOMPARE(MenuWidgets::title(&desktop), QStringLiteral("Show Desktop Icons"));
        shell.desktop->hiddenByUser = false;
        shell.delegate->tray().updateMenuState(&desktop, desktopCommand);
        QCOMPARE(MenuWidgets::title(&desktop), QStringLiteral("Hide Desktop Icons"));

        QAction previous(QStringLiteral("Capture Previous Area"));
        shell.delegate->tray().updateMenuState(
            &previous, MenuCommand::forAction(CaptureActions::rawValue(CaptureAction::previous)));
        // Nothing has been captured in this fresh shell, so there is no area to repeat.
        QVERIFY(!previous.isEnabled());
    }

    void delegateMenuCommands_data()
    {
        QTest::addColumn<AppCommand>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("showLibrary") << AppCommand::showLibrary << QStringList { "libraryWindow.show" };
        // Three commands open the same settings window and differ in the page they ask for:
        // shortcuts, last or about.
        QTest::newRow("showShortcuts") << AppCommand::showShortcuts << QStringList { "settings.show shortcuts" };
        QTest::newRow("showSettings") << AppCommand::showSettings << QStringList { "settings.show last" };
        QTest::newRow("about") << AppCommand::about << QStringList { "settings.show about" };
        QTest::newRow("openFile") << AppCommand::openFile << QStringList { "library.openFile" };
        QTest::newRow("openClipboard") << AppCommand::openClipboard << QStringList { "library.openClipboard" };
        QTest::newRow("showWhatsNew") << AppCommand::showWhatsNew << QStringList { "whatsNew.show" };
        QTest::newRow("installUpdate") << AppCommand::installUpdate << QStringList { "updates.installNow" };
        QTest::newRow("checkForUpdates") << AppCommand::checkForUpdates << QStringList { "updates.checkForUpdates" };
    }

    void delegateMenuCommands()
    {
        QFETCH(AppCommand, command);
        QFETCH(QStringList, expected);
        ShellFixture shell;
        shell.delegate->performMenuCommand(MenuCommand::delegate(command));
        // The whole journal is compared, so a command that reached a second receiver as well would
        // fail. launch() is not called here, which leaves the command as the only thing this test
        // asks of the shell.
        QCOMPARE(shell.journal.entries(), expected);
    }

    void routedCommandsReachTheFocusedWindow()
    {
        ShellFixture shell;
        shell.delegate->tray().updateMainMenu();
        Editor editor;
        auto *layout = new QVBoxLayout(&editor);
        auto *field = new QLineEdit(QStringLiteral("typed"), &editor);
        layout->addWidget(field);
        // Attached directly to the main menu, without launch() or adoptWindow, since only the way
        // from an item to its receiver matters here.
        QMenuBar *bar = shell.delegate->tray().mainMenu().attach(&editor, WindowMenus::editor);
        QVERIFY(bar);
        editor.show();
        // Select All at the end acts on the widget with the focus, so the field needs it before
        // any item is triggered.
        field->setFocus();

        // The return type is spelled out because a QAction pointer and nullptr would not deduce to
        // the same type.
        auto find = [bar](const QString &menuTitle, const QString &title) -> QAction * {
            for (QAction *top : bar->actions()) {
                if (top->text() != menuTitle)
                    continue;
                for (QAction *item : top->menu()->actions()) {
                    if (MenuWidgets::title(item) == title)
                        return item;
                }
            }
            return nullptr;
        };
        QMenu *view = nullptr;
        for (QAction *top : bar->actions()) {
            if (top->text() == QLatin1String("View"))
                view = top->menu();
        }
        QVERIFY(view);
        // No menu is opened on screen, so the signal is sent by hand. It makes the View items take
        // their enabled state from the window as it is now.
        Q_EMIT view->aboutToShow();
        QVERIFY(find("View", "Zoom In")->isEnabled()); // the window has zoomIn
        QVERIFY(!find("View", "Show Inspector")->isEnabled()); // nobody has toggleInspector
        // trigger() does nothing on a disabled action, so the count of 1 also depends on the
        // enabling checked above.
        find("View", "Zoom In")->trigger();
        QCOMPARE(editor.zooms, 1);

        // The editor window has no slot for this, yet the text in the field gets selected: the
        // command reaches the focused widget inside the window.
        find("Edit", "Select All")->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("typed"));
    }
};

// The tests make widgets, so they need the full application object that this macro sets up. The
// moc file has to be included at the end because two Q_OBJECT classes, Editor and MenusTest, are
// declared in this source file itself.
QTEST_MAIN(MenusTest)
#include "tst_menus.moc"
