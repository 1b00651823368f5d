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

QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : MenuWidgets::title(action));
    return result;
}

const QStringList actionSections { "All in One", "Capture Area", "Capture Area with Snapping", "Capture Previous Area",
    "Capture Window", "Capture Full Screen", "Scrolling Capture", "Self-Timer Capture", "Capture Text", "-",
    "Record Screen", "-", "Pin to Screen", "Hide Desktop Icons", "-", "Capture History", "Library", "Open File…",
    "Open from Clipboard" };

const MenuEntry *submenu(const QList<MenuEntry> &entries, const QString &title)
{
    for (const MenuEntry &entry : entries) {
        if (entry.title == title)
            return &entry;
    }
    return nullptr;
}

class Editor : public QWidget
{
    Q_OBJECT
public:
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
        QCOMPARE(titles(TrayMenu::entries(shell.shortcuts, {})), expected);

        shell.delegate->tray().rebuildMenu();
        QCOMPARE(titles(shell.delegate->tray().menu()), expected);
    }

    void statusMenuWithAReadyUpdate()
    {
        ShellFixture shell;
        TrayMenu::State state;
        state.update = { UpdateController::Stage::ready, QStringLiteral("2.4.0"), 0, 0 };
        state.notes = UpdateController::Notes { QStringLiteral("2.4.0"), 3 };
        const QList<MenuEntry> menu = TrayMenu::entries(shell.shortcuts, state);
        QStringList expected { "Install Update and Relaunch", "-" };
        expected << actionSections << "-"
                 << "About Lumatrope"
                 << "-"
                 << "Settings…"
                 << "-"
                 << "Quit Lumatrope";
        QCOMPARE(titles(menu), expected);
        QCOMPARE(menu.first().toolTip, QStringLiteral("Lumatrope 2.4 is ready · 3 new features"));
        QCOMPARE(menu.first().command, MenuCommand::delegate(AppCommand::installUpdate));
    }

    void updateItem_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("available") << int(UpdateController::Stage::available) << "Update Available…"
                                   << "Lumatrope 2.4 is ready to download";
        QTest::newRow("downloading") << int(UpdateController::Stage::downloading) << "Update Available…"
                                     << "Downloading Lumatrope 2.4";
        QTest::newRow("ready") << int(UpdateController::Stage::ready) << "Install Update and Relaunch"
                               << "Lumatrope 2.4 is ready";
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
        const std::optional<MenuEntry> item
            = TrayMenu::updateItem({ UpdateController::Stage(stage), QStringLiteral("2.4.0"), 10, 20 }, std::nullopt);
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
        QTest::newRow("2.4.0") << "2.4.0"
                               << "2.4";
        QTest::newRow("2.4.1") << "2.4.1"
                               << "2.4.1";
        QTest::newRow("2.0") << "2.0"
                             << "2.0";
        QTest::newRow("2.4.0.0") << "2.4.0.0"
                                 << "2.4.0.0";
        QTest::newRow("2..0") << "2..0"
                              << "2..0";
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
        QTest::newRow("one") << "2.4.0" << 1 << " · 1 new feature";
        QTest::newRow("none") << "2.4.0" << 0 << "";
        QTest::newRow("other version") << "2.3.0" << 3 << "";
        QTest::newRow("no notes") << "" << -1 << "";
    }

    void featureCount()
    {
        QFETCH(QString, notesVersion);
        QFETCH(int, features);
        QFETCH(QString, suffix);
        const std::optional<UpdateController::Notes> notes
            = features < 0 ? std::nullopt : std::optional(UpdateController::Notes { notesVersion, features });
        QCOMPARE(TrayMenu::featureCount(QStringLiteral("2.4.0"), notes), suffix);
    }

    void mainMenuItems()
    {
        ShellFixture shell;
        const QList<MenuEntry> menu = MainMenuModel::entries(shell.shortcuts);
        QCOMPARE(
            titles(menu), (QStringList { "Lumatrope", "File", "Edit", "Capture", "View", "Tools", "Window", "Help" }));
        QCOMPARE(titles(submenu(menu, "Lumatrope")->children),
            (QStringList { "About Lumatrope", "Check for Updates…", "-", "Settings…", "-", "Quit Lumatrope" }));
        QCOMPARE(titles(submenu(menu, "File")->children),
            (QStringList { "Open…", "Open from Clipboard", "-", "Close", "Save As…", "Show in Folder" }));
        QCOMPARE(titles(submenu(menu, "Edit")->children),
            (QStringList { "Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All", "-", "Copy Text", "-", "Find" }));
        QCOMPARE(titles(submenu(menu, "Capture")->children),
            (QStringList { "All in One", "Capture Area", "Capture Area with Snapping", "Capture Previous Area",
                "Capture Window", "Capture Full Screen", "Scrolling Capture", "Self-Timer Capture", "Capture Text",
                "Pin to Screen", "Capture Area and Copy", "Capture Area and Save", "Capture Area and Edit",
                "Hide Desktop Icons", "-", "Record Screen", "Pause or Resume Recording", "Restart Recording", "-",
                "Hide or Show Quick Access", "Save All Cards", "Close All Cards", "Bring Back the Last Card",
                "Capture History", "-", "Pin the Last Screenshot", "Pin an Image File…", "Hide or Show Pins",
                "Close All Pins", "-", "Edit the Last Screenshot" }));
        QCOMPARE(titles(submenu(menu, "View")->children),
            (QStringList {
                "Show Sidebar", "Show Inspector", "-", "Zoom In", "Zoom Out", "Actual Size", "Zoom to Fit" }));
        QCOMPARE(titles(submenu(menu, "Tools")->children),
            (QStringList {
                "Move", "Arrow", "Rectangle", "Highlighter", "Pen", "Text", "Step", "Redact", "-", "Crop…" }));
        QCOMPARE(titles(submenu(menu, "Window")->children), (QStringList { "Minimize", "-", "Library" }));
        QCOMPARE(titles(submenu(menu, "Help")->children),
            (QStringList { "Set Up Lumatrope…", "What's New in Lumatrope", "Keyboard Shortcuts" }));
    }

    void keysFollowTheShortcuts()
    {
        ShellFixture shell;
        auto keyOf = [](const QList<MenuEntry> &entries, const QString &title) {
            for (const MenuEntry &entry : entries) {
                if (entry.title == title)
                    return entry.key;
            }
            return QKeySequence();
        };
        const QList<MenuEntry> status = TrayMenu::entries(shell.shortcuts, {});
        const QList<MenuEntry> capture = submenu(MainMenuModel::entries(shell.shortcuts), "Capture")->children;
        // Capture Area has a shortcut by default (Ctrl+Alt+Super+4); Capture Window has none.
        const QKeySequence area = shell.shortcuts.shortcut(CaptureAction::area)->keyEquivalent();
        QVERIFY(!area.isEmpty());
        QCOMPARE(keyOf(status, "Capture Area"), area);
        QCOMPARE(keyOf(capture, "Capture Area"), area);
        QVERIFY(keyOf(status, "Capture Window").isEmpty());
        QVERIFY(keyOf(capture, "Capture Window").isEmpty());
        QCOMPARE(keyOf(submenu(MainMenuModel::entries(shell.shortcuts), "Lumatrope")->children, "Quit Lumatrope"),
            QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void menusShowKeysInTheDesktopsWords()
    {
        ShellFixture shell;
        QMenu *tray = MenuWidgets::buildMenu(TrayMenu::entries(shell.shortcuts, {}), {}, {});
        QMenu *mainMenu = MenuWidgets::buildMenu(MainMenuModel::entries(shell.shortcuts), {}, {});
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
        QCOMPARE(textOf(tray, "Capture Window"), QStringLiteral("Capture Window"));
        QCOMPARE(textOf(mainMenu, "Capture Area"), QStringLiteral("Capture Area\tCtrl+Alt+Super+4"));
        QCOMPARE(textOf(mainMenu, "Open from Clipboard"), QStringLiteral("Open from Clipboard\tCtrl+Shift+V"));
        QCOMPARE(textOf(mainMenu, "Show Sidebar"), QStringLiteral("Show Sidebar\tCtrl+Super+S"));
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
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        shell.delegate->adoptWindow(&window);
        QCOMPARE(shell.delegate->presence().trackedCount(), 1);
        const QList<QMenuBar *> bars = shell.delegate->tray().mainMenu().bars();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first()->actions().size(), 8);
        QCOMPARE(bars.first()->actions().at(3)->text(), QStringLiteral("Capture"));
        QCOMPARE(shell.delegate->tray().mainMenu().attach(&window), bars.first()); // one bar per window
    }

    // A window announced as ordinary gets the main menu and counts for the presence; a small one only
    // counts.
    void announcedWindowsAreTakenIn_data()
    {
        QTest::addColumn<bool>("ordinary");
        QTest::addColumn<int>("bars");
        QTest::newRow("ordinary") << true << 1;
        QTest::newRow("small") << false << 0;
    }

    void announcedWindowsAreTakenIn()
    {
        QFETCH(bool, ordinary);
        QFETCH(int, bars);
        ShellFixture shell;
        shell.delegate->launch();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        if (ordinary)
            Q_EMIT shell.arrivals->windowMade(&window);
        else
            Q_EMIT shell.arrivals->smallWindowMade(&window);
        QCOMPARE(shell.delegate->presence().trackedCount(), 1);
        QCOMPARE(shell.delegate->tray().mainMenu().bars().size(), bars);
    }

    void mainMenuValidation()
    {
        ShellFixture shell;
        shell.delegate->launch();
        QAction check(QStringLiteral("Check for Updates…"));
        shell.delegate->tray().updateMenuState(&check, MenuCommand::delegate(AppCommand::checkForUpdates));
        QVERIFY(check.isEnabled());
        shell.updates->setState({ UpdateController::Stage::checking, {}, 0, 0 });
        shell.delegate->tray().updateMenuState(&check, MenuCommand::delegate(AppCommand::checkForUpdates));
        QVERIFY(!check.isEnabled());

        QAction desktop(QStringLiteral("Hide Desktop Icons"));
        const MenuCommand desktopCommand = MenuCommand::forAction(CaptureActions::rawValue(CaptureAction::desktop));
        shell.desktop->hiddenByUser = true;
        shell.delegate->tray().updateMenuState(&desktop, desktopCommand);
        QCOMPARE(MenuWidgets::title(&desktop), QStringLiteral("Show Desktop Icons"));
        shell.desktop->hiddenByUser = false;
        shell.delegate->tray().updateMenuState(&desktop, desktopCommand);
        QCOMPARE(MenuWidgets::title(&desktop), QStringLiteral("Hide Desktop Icons"));

        QAction previous(QStringLiteral("Capture Previous Area"));
        shell.delegate->tray().updateMenuState(
            &previous, MenuCommand::forAction(CaptureActions::rawValue(CaptureAction::previous)));
        QVERIFY(!previous.isEnabled());
    }

    void delegateMenuCommands_data()
    {
        QTest::addColumn<AppCommand>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("showLibrary") << AppCommand::showLibrary << QStringList { "libraryWindow.show" };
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
        QCOMPARE(shell.journal.entries(), expected);
    }

    void responderCommandsReachTheFocusedWindow()
    {
        ShellFixture shell;
        shell.delegate->tray().updateMainMenu();
        Editor editor;
        auto *layout = new QVBoxLayout(&editor);
        auto *field = new QLineEdit(QStringLiteral("typed"), &editor);
        layout->addWidget(field);
        QMenuBar *bar = shell.delegate->tray().mainMenu().attach(&editor);
        QVERIFY(bar);
        editor.show();
        field->setFocus();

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
        Q_EMIT view->aboutToShow();
        QVERIFY(find("View", "Zoom In")->isEnabled()); // the window has zoomIn
        QVERIFY(!find("View", "Show Sidebar")->isEnabled()); // nobody has toggleSidebar
        find("View", "Zoom In")->trigger();
        QCOMPARE(editor.zooms, 1);

        find("Edit", "Select All")->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("typed"));
    }
};

QTEST_MAIN(MenusTest)
#include "tst_menus.moc"
