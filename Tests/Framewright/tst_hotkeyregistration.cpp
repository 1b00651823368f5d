/*
 * Tests hot key registration on two levels. The first two tests call HotKeyRegistration::run with
 * small hand-made tables and a callback that stands for the key grab, so the walk over the actions
 * is seen alone. The rest build a ShellFixture and drive the delegate's hotKeys() object, reading
 * the outcome from the fake key backend and from the shortcut store's unavailable set. Whatever
 * another program is to hold goes into heldElsewhere before start() or launch(), since those make
 * the first grabs.
 */
#include "ShellFixture.h"

#include "Framewright/App/HotKeyRegistration.h"
#include "Framewright/App/MenuWidgets.h"

#include <QAction>
#include <QMenu>

#include <QSignalSpy>
#include <QTest>

namespace {

using A = CaptureAction;
using enum Modifier;

// The three share their modifiers and differ in the first argument, so two actions collide in the
// tables below only where a table repeats a constant.
const Shortcut ctrlShift4(21, ctrl | shift);
const Shortcut ctrlShift5(23, ctrl | shift);
const Shortcut ctrlShift6(22, ctrl | shift);

} // namespace

// Which hot keys are registered, in which order, and which actions end in unavailable.
class HotKeyRegistrationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs the same tables twice, changing only the recording flag, so a difference between the
    // two results comes from that flag alone.
    void walk()
    {
        // Position decides who wins a shared combination. allInOne has no entry in the table
        // below, so it must be passed over without a grab.
        const QList<A> order { A::allInOne, A::area, A::previous, A::drawOnScreen, A::clearDrawings, A::history };
        const QHash<A, Shortcut> shortcuts { { A::area, ctrlShift4 }, { A::previous, ctrlShift4 },
            { A::drawOnScreen, ctrlShift5 }, { A::clearDrawings, ctrlShift6 }, { A::history, ctrlShift6 } };
        // Actions in this set take part only when the fourth argument of run is true.
        const QSet<A> whileRecording { A::drawOnScreen, A::clearDrawings };
        QList<A> asked;
        // Notes the action before answering, so the test sees which grabs were attempted and not
        // just which succeeded.
        auto grab = [&asked](A action, const Shortcut &) {
            asked.append(action);
            return HotKeyBackend::Grab::held;
        };

        // Not recording: the drawing actions are left out, so history owns Ctrl+Shift+6; previous shares
        // area's combination and is neither registered nor reported.
        HotKeyRegistration::Result idle = HotKeyRegistration::run(order, shortcuts, whileRecording, false, grab);
        // Of six actions two are asked: allInOne has no shortcut, previous finds ctrlShift4
        // already held by area, and the two drawing actions are left out.
        QCOMPARE(asked, (QList<A> { A::area, A::history }));
        QCOMPARE(idle.registered, (QList<A> { A::area, A::history }));
        QVERIFY(idle.unavailable.isEmpty());

        // Recording: the drawing actions come first in the order and win their combinations.
        asked.clear();
        HotKeyRegistration::Result recording = HotKeyRegistration::run(order, shortcuts, whileRecording, true, grab);
        // clearDrawings now takes ctrlShift6 before the walk reaches history, so history is not
        // asked at all.
        QCOMPARE(asked, (QList<A> { A::area, A::drawOnScreen, A::clearDrawings }));
        QCOMPARE(recording.held, (QSet<Shortcut> { ctrlShift4, ctrlShift5, ctrlShift6 }));
    }

    void takenAndImpossibleGrabs()
    {
        const QList<A> order { A::area, A::fullscreen, A::window };
        const QHash<A, Shortcut> shortcuts { { A::area, ctrlShift4 }, { A::fullscreen, ctrlShift5 },
            { A::window, ctrlShift6 } };
        // The combinations are all different, so each action reaches the callback and gets its own
        // answer: taken, impossible or held.
        const HotKeyRegistration::Result result
            = HotKeyRegistration::run(order, shortcuts, {}, false, [](A action, const Shortcut &) {
                  if (action == A::area)
                      return HotKeyBackend::Grab::taken;
                  if (action == A::fullscreen)
                      return HotKeyBackend::Grab::impossible;
                  return HotKeyBackend::Grab::held;
              });
        QCOMPARE(result.unavailable, QSet<A> { A::area }); // only a grab another client holds counts
        // Both failed grabs stay out of registered and held, though only one of them is reported.
        QCOMPARE(result.registered, QList<A> { A::window });
        QCOMPARE(result.held, QSet<Shortcut> { ctrlShift6 });
    }

    void delegateRegistersFromTheStore()
    {
        ShellFixture shell;
        FakeHotKeys &keys = shell.environment.keys;
        // Must precede start(), which makes the grabs. Dereferencing the optional relies on
        // fullscreen having a shortcut in the fixture's store.
        keys.heldElsewhere.insert(*shell.shortcuts.shortcut(A::fullscreen));
        QSignalSpy unavailableChanged(&shell.shortcuts, &ShortcutStore::unavailableChanged);
        shell.delegate->hotKeys().start();

        // The expected ids come from the store's own action list, so the test holds for whatever
        // defaults it has. The lists are compared element by element, so the grab order has to
        // match too.
        QList<int> expected;
        for (A action : ShortcutStore::actions()) {
            if (shell.shortcuts.shortcut(action) && !ShortcutStore::whileRecording().contains(action)
                && action != A::fullscreen)
                expected.append(CaptureActions::rawValue(action));
        }
        // Without this, two empty lists would compare equal and the test would pass with nothing
        // registered.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(keys.grabbedIds(), expected);
        QCOMPARE(shell.shortcuts.unavailable(), QSet<A> { A::fullscreen });
        QCOMPARE(unavailableChanged.size(), 1);

        // The same result again publishes nothing.
        shell.delegate->hotKeys().update();
        QCOMPARE(unavailableChanged.size(), 1);
        QCOMPARE(keys.grabbedIds(), expected);

        // A press runs its action on a later turn, as a request without a menu.
        keys.onPress(CaptureActions::rawValue(A::area));
        // Looked at before the event loop turns: an action run directly inside onPress would
        // already have left an entry here.
        QVERIFY(shell.entries(QStringLiteral("flows.")).isEmpty());
        QTRY_COMPARE(
            shell.entries(QStringLiteral("flows.")), QStringList { "flows.captureArea capture snap=0 after=stored" });
        QVERIFY(shell.environment.delays.isEmpty());
        keys.onPress(32); // names no action
        // Gives a wrongly queued action its turn, so that the unchanged count below means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(shell.entries(QStringLiteral("flows.")).size(), 1);
    }

    void aCombinationHeldElsewhereShowsNoKeyUntilItIsOurs()
    {
        ShellFixture shell;
        FakeHotKeys &keys = shell.environment.keys;
        const Shortcut full = *shell.shortcuts.shortcut(A::fullscreen);
        keys.heldElsewhere.insert(full);
        shell.delegate->launch();
        QCOMPARE(shell.shortcuts.unavailable(), QSet<A> { A::fullscreen });

        // Finds the item by its bare title, because its text may carry a tab and the key. The menu
        // is read anew on each call, and an action without an item gives a null string.
        auto itemText = [&shell](A action) {
            for (QAction *item : shell.delegate->tray().menu()->actions()) {
                if (MenuWidgets::title(item) == CaptureActions::title(action))
                    return item->text();
            }
            return QString();
        };
        // The menu offers no key that would do nothing; the others keep theirs.
        QCOMPARE(itemText(A::fullscreen), CaptureActions::title(A::fullscreen));
        // QMenu shows what follows a tab in an item's text in the shortcut column.
        QCOMPARE(itemText(A::area), CaptureActions::title(A::area) + QStringLiteral("\tCtrl+Alt+Super+4"));

        // Opening the menu while the other program still holds it changes nothing.
        Q_EMIT shell.delegate->tray().menu()->aboutToShow();
        QCOMPARE(shell.shortcuts.unavailable(), QSet<A> { A::fullscreen });

        // Once it lets go, the next try (the menu opening, or the minute's timer) takes the key.
        keys.heldElsewhere.clear();
        // Emitting the signal by hand runs the connected slots without opening a real menu.
        Q_EMIT shell.delegate->tray().menu()->aboutToShow();
        QVERIFY(shell.shortcuts.unavailable().isEmpty());
        QVERIFY(keys.grabbedIds().contains(CaptureActions::rawValue(A::fullscreen)));
        QCOMPARE(
            itemText(A::fullscreen), CaptureActions::title(A::fullscreen) + QLatin1Char('\t') + full.description());
    }

    void drawingKeysOnlyWhileRecording()
    {
        ShellFixture shell;
        shell.delegate->launch();
        const int draw = CaptureActions::rawValue(A::drawOnScreen);
        QVERIFY(!shell.environment.keys.grabbedIds().contains(draw));
        // The grabs are checked with no event loop turn in between, so the change of lifecycle has
        // to reach the hot keys within this call.
        shell.recorder().setLifecycle(RecordingController::Lifecycle::recording);
        QVERIFY(shell.environment.keys.grabbedIds().contains(draw));
        shell.recorder().setLifecycle(RecordingController::Lifecycle::idle);
        QVERIFY(!shell.environment.keys.grabbedIds().contains(draw));
    }

    void noHotKeysWhileAShortcutIsRecorded()
    {
        ShellFixture shell;
        // Makes the unavailable set non-empty beforehand, so that clearing it while a shortcut is
        // being recorded would be noticed.
        shell.environment.keys.heldElsewhere.insert(*shell.shortcuts.shortcut(A::area));
        shell.delegate->launch();
        QCOMPARE(shell.shortcuts.unavailable(), QSet<A> { A::area });
        QVERIFY(!shell.environment.keys.grabs.isEmpty());

        shell.shortcuts.startRecording(A::window); // announces the change: the hot keys are rebuilt
        QVERIFY(shell.environment.keys.grabs.isEmpty());
        QCOMPARE(shell.shortcuts.unavailable(), QSet<A> { A::area }); // left as it was

        shell.shortcuts.cancelRecording();
        QVERIFY(!shell.environment.keys.grabs.isEmpty());
    }

    void unregisterAndRegisterAgain()
    {
        ShellFixture shell;
        shell.delegate->hotKeys().start();
        // The grab count below is taken after this second call, and a later single start() must
        // reach the same number.
        shell.delegate->hotKeys().start(); // a second time: one observer, grabs made anew
        const int grabs = int(shell.environment.keys.grabs.size());
        QVERIFY(grabs > 0);
        const int releases = shell.environment.keys.releases;
        Q_EMIT shell.shortcuts.FramewrightShortcutsDidChange();
        // One signal may cause one release of the grabs. If the second start() had connected
        // another observer, the count would rise by two.
        QCOMPARE(shell.environment.keys.releases, releases + 1);

        shell.delegate->hotKeys().stop();
        QVERIFY(shell.environment.keys.grabs.isEmpty());
        // stop() also takes its press callback away from the backend, and the next start() has to
        // set it again.
        QVERIFY(!shell.environment.keys.onPress);
        const int after = shell.environment.keys.releases;
        Q_EMIT shell.shortcuts.FramewrightShortcutsDidChange();
        QCOMPARE(shell.environment.keys.releases, after); // the observer is gone

        shell.delegate->hotKeys().start();
        QCOMPARE(int(shell.environment.keys.grabs.size()), grabs);
        QVERIFY(shell.environment.keys.onPress);
    }
};

QTEST_MAIN(HotKeyRegistrationTest)
#include "tst_hotkeyregistration.moc"
