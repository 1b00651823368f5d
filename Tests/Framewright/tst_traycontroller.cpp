/*
 * Checks how TrayController validates menu items and passes on the commands chosen in its tray
 * menu. A fake state supplies plain fields that a test sets before or after the controller is
 * built, so each change of an item can be traced to one field. One data-driven test runs
 * updateMenuState() on a bare QAction, while the others build the real menu and find items in it
 * by their command. The menu exists only after rebuildMenu(), so the tests call that before they
 * search it.
 */
#include "Framewright/App/MenuState.h"
#include "Framewright/App/MenuWidgets.h"
#include "Framewright/App/TrayController.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "ShortcutFakes.h"
#include "Support/IsolatedEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// The overrides read the public fields at the time of the call, so a test can change a field while
// a TrayController holds this object and then check when the controller looks again.
class FakeMenuState : public MenuState
{
public:
    bool previous = false;
    bool iconsHidden = false;
    UpdateController::Stage stage = UpdateController::Stage::idle;
    bool recordingNow = false;

    bool previousAreaAvailable() const override { return previous; }
    bool desktopIconsHiddenByUser() const override { return iconsHidden; }
    // Only the stage follows the test. The version and the two zeros are fixed, because no
    // expectation here depends on them.
    UpdateController::State update() const override { return { stage, QStringLiteral("2.4.0"), 0, 0 }; }
    std::optional<UpdateController::Notes> updateNotes() const override { return std::nullopt; }
    bool recording() const override { return recordingNow; }
};

// Goes through the raw value because a menu command carries a capture action as a number. That is
// also why menuState_data() can build a command from -7, which is no action at all.
MenuCommand actionCommand(CaptureAction action)
{
    return MenuCommand::forAction(CaptureActions::rawValue(action));
}

// Finds an item by the command it carries, not by its title, since validation may change the
// title. Separators are skipped before their command is read. The result is null when nothing
// matches, so a caller that goes on to use the item has to check it first.
QAction *trayItem(QMenu *menu, const MenuCommand &command)
{
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && MenuWidgets::command(action) == command)
            return action;
    }
    return nullptr;
}

} // namespace

// Lets a MenuCommand travel in a QVariant, which the test data columns need and so does the
// argument that QSignalSpy records for commandChosen.
Q_DECLARE_METATYPE(MenuCommand)

// The menus' validation: which items the state enables and how it titles them, in the main menu
// and in the tray menu, and the commands the tray menu hands on.
class TrayControllerTest : public QObject
{
    Q_OBJECT

    IsolatedEnvironment m_isolated;
    // Members are built in the order of declaration: the isolated environment first, because the
    // path comes from it, then this store, then the shortcuts that use it.
    PreferencesStore m_preferences { m_isolated.configHome() + QStringLiteral("/preferences.json") };
    ShortcutStore m_shortcuts { m_preferences, noSystemShortcuts() };

private Q_SLOTS:
    void menuState_data()
    {
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("iconsHidden");
        QTest::addColumn<int>("stage");
        QTest::addColumn<MenuCommand>("command");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title"); // the title after validation; empty when unchanged

        const int idle = int(UpdateController::Stage::idle);
        const int checking = int(UpdateController::Stage::checking);
        const MenuCommand check = MenuCommand::delegate(AppCommand::checkForUpdates);
        const MenuCommand previous = actionCommand(CaptureAction::previous);
        const MenuCommand desktop = actionCommand(CaptureAction::desktop);
        QTest::newRow("check for updates while idle") << false << false << idle << check << true << "";
        // Both other flags are true here, so the disabled result can come only from the checking
        // stage.
        QTest::newRow("check for updates while checking") << true << true << checking << check << false << "";
        QTest::newRow("previous area available") << true << false << idle << previous << true << "";
        QTest::newRow("previous area gone") << false << false << checking << previous << false << "";
        QTest::newRow("desktop icons shown")
            << false << false << idle << desktop << true << CaptureActions::title(CaptureAction::desktop);
        QTest::newRow("desktop icons hidden") << false << true << idle << desktop << true << "Show Desktop Icons";
        QTest::newRow("another capture action")
            << false << true << checking << actionCommand(CaptureAction::area) << true << "";
        QTest::newRow("an application command")
            << false << true << checking << MenuCommand::delegate(AppCommand::showSettings) << true << "";
        // The item starts disabled and must end enabled with its title untouched, so an unknown
        // tag counts as an ordinary item.
        QTest::newRow("a tag that names no action")
            << false << false << idle << MenuCommand::forAction(-7) << true << "";
    }

    void menuState()
    {
        QFETCH(bool, previous);
        QFETCH(bool, iconsHidden);
        QFETCH(int, stage);
        QFETCH(MenuCommand, command);
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        FakeMenuState state;
        state.previous = previous;
        state.iconsHidden = iconsHidden;
        state.stage = UpdateController::Stage(stage);
        TrayController tray(m_shortcuts, state);

        // Validation starts from the opposite state, so that every row shows a change or none.
        QAction action(QStringLiteral("Item"));
        action.setEnabled(!enabled);
        tray.updateMenuState(&action, command);
        QCOMPARE(action.isEnabled(), enabled);
        // An empty title in the row means that validation must leave the starting text "Item"
        // alone.
        QCOMPARE(MenuWidgets::title(&action), title.isEmpty() ? QStringLiteral("Item") : title);
    }

    void trayMenuFollowsTheState()
    {
        FakeMenuState state;
        TrayController tray(m_shortcuts, state);
        QVERIFY(!tray.menu());
        QSignalSpy rebuilt(&tray, &TrayController::menuRebuilt);
        tray.rebuildMenu();
        QCOMPARE(rebuilt.size(), 1);
        QVERIFY(tray.menu());
        // The pointer is kept across the next steps to show that updatePreviousAreaItem() and
        // aboutToShow change this same action without a rebuild.
        QAction *previous = trayItem(tray.menu(), actionCommand(CaptureAction::previous));
        QVERIFY(previous);
        QVERIFY(!previous->isEnabled());
        QCOMPARE(MenuWidgets::title(trayItem(tray.menu(), actionCommand(CaptureAction::desktop))),
            CaptureActions::title(CaptureAction::desktop));

        // The previous-area item changes in place; the rest waits for the next build.
        state.previous = true;
        tray.updatePreviousAreaItem();
        QVERIFY(previous->isEnabled());
        state.previous = false;
        QSignalSpy opening(&tray, &TrayController::menuAboutToShow);
        // Emitting the signal by hand stands for opening the menu. It must validate the
        // previous-area item again, with no call to updatePreviousAreaItem(), and be passed on
        // once as menuAboutToShow.
        Q_EMIT tray.menu()->aboutToShow();
        QVERIFY(!previous->isEnabled());
        QCOMPARE(opening.size(), 1);

        state.iconsHidden = true;
        tray.rebuildMenu();
        // The item is looked up again after the rebuild, because an action found in an earlier
        // build need not belong to the present menu.
        QCOMPARE(MenuWidgets::title(trayItem(tray.menu(), actionCommand(CaptureAction::desktop))),
            QStringLiteral("Show Desktop Icons"));
    }

    void trayItemsHandOnTheirCommands()
    {
        FakeMenuState state;
        TrayController tray(m_shortcuts, state);
        tray.rebuildMenu();
        QSignalSpy chosen(&tray, &TrayController::commandChosen);
        const MenuCommand quit = MenuCommand::delegate(AppCommand::quit);
        QAction *item = trayItem(tray.menu(), quit);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<MenuCommand>(), quit);
    }
};

QTEST_MAIN(TrayControllerTest)
#include "tst_traycontroller.moc"
