/*
 * Drives ShortcutStore through loading, saving, recording, conflicts and the desktop's own
 * screenshot keys. Each slot puts stored values and fake system keys in place first, then calls
 * makeStore(), since a store picks them up when it is created. Recording is fed with hand-made key
 * events through consume(), or with real window events in one slot, and the outcome is read from
 * the store, from its signals and from the saved value. What is saved is the difference from the
 * defaults: a pair of key code and modifiers for a changed action, an empty list for a removed
 * one.
 */
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/Shortcuts/SystemScreenshotKeys.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Keys/KeySymbols.h"
#include "ShortcutFakes.h"
#include "Support/IsolatedEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using enum Modifier;
using A = CaptureAction;

namespace {

// The modifiers of the default shortcuts that the slots below compare with, such as code 21 for
// area.
constexpr Modifiers controlOptionCommand = super | alt | ctrl;
constexpr int print = KeyCodes::raw(KeyCode::print);

ShortcutKeyEvent keyDown(int keyCode, Modifiers modifiers = {}, bool repeat = false)
{
    return ShortcutKeyEvent { ShortcutKeyEvent::Kind::keyDown, keyCode, modifiers, repeat };
}

// Carries no key code, as a modifier on its own can never complete a recording.
ShortcutKeyEvent modifiersChanged(Modifiers modifiers)
{
    return ShortcutKeyEvent { ShortcutKeyEvent::Kind::modifiersChanged, std::nullopt, modifiers, false };
}

// Takes plain integers so that rows can build values no real shortcut has, such as negative ones.
// The elements are qint64 because loading tells integers from reals and Booleans by their type.
QVariantList entry(qint64 key, qint64 modifiers)
{
    return QVariantList { key, modifiers };
}

// Goes through stored() to get the number that is written to the preferences; shift and ctrl
// together give 1179648.
QVariantList entry(qint64 key, Modifiers modifiers)
{
    return entry(key, qint64(ModifierKeys::stored(modifiers)));
}

} // namespace

class ShortcutStoreTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_preferences so that it is destroyed after it; cleanup() keeps the same
    // order.
    std::unique_ptr<IsolatedEnvironment> m_env;
    std::unique_ptr<PreferencesStore> m_preferences;
    FakeSystemShortcuts m_systemKeys;
    // Refers to the set inside the fake, so a slot can change the desktop's keys while a store is
    // using them. It must stay below m_systemKeys, because members are initialised in the order of
    // declaration.
    QSet<Shortcut> &m_system = m_systemKeys.keys;
    int m_beeps = 0;

    // The store keeps using m_preferences and the fake, so it must be gone before cleanup() resets
    // them; the slots ensure this by holding it in a local variable. Values set in the preferences
    // before this call are loaded, and each beep the store asks for is counted in m_beeps.
    std::unique_ptr<ShortcutStore> makeStore()
    {
        auto store = std::make_unique<ShortcutStore>(*m_preferences, &m_systemKeys);
        connect(store.get(), &ShortcutStore::beepWanted, this, [this] { ++m_beeps; });
        return store;
    }

    // Gives an invalid QVariant when nothing is saved, which is how the slots check that the
    // defaults left no trace.
    QVariant stored() const { return m_preferences->persistentValue(ShortcutStore::storedKey); }

private Q_SLOTS:
    // Qt Test calls this before each slot and again before each row of a table. The fake is a
    // member that lives through the whole run, so its keys must be emptied here or they would leak
    // into the next row.
    void init()
    {
        m_env = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(PreferencesStore::standardFilePath());
        m_system.clear();
        m_beeps = 0;
    }
    void cleanup()
    {
        m_preferences.reset();
        m_env.reset();
    }

    void groupsHoldEveryActionOnce()
    {
        QCOMPARE(ShortcutStore::groups().size(), 5);
        QCOMPARE(ShortcutStore::actions().size(), 32);
        // A set drops duplicates, so a size that is still 32 proves that no action is in two
        // groups.
        QCOMPARE(QSet<CaptureAction>(ShortcutStore::actions().begin(), ShortcutStore::actions().end()).size(), 32);
        QCOMPARE(ShortcutStore::actions().first(), A::allInOne);
        QCOMPARE(ShortcutStore::actions().at(2), A::areaSnap);
        QCOMPARE(ShortcutStore::actions().last(), A::openClipboard);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(ShortcutStore::whileRecording(), (QSet<CaptureAction> { A::drawOnScreen, A::clearDrawings }));
    }

    void withNothingStoredTheDefaultsHold()
    {
        const auto store = makeStore();
        // Just 7 of the 32 actions have a default; window is one of those without.
        QCOMPARE(store->shortcuts().size(), 7);
        QCOMPARE(store->shortcuts(), ShortcutStore::defaults());
        QCOMPARE(store->shortcut(A::allInOne), Shortcut(18, controlOptionCommand));
        QCOMPARE(store->shortcut(A::drawOnScreen), Shortcut(2, controlOptionCommand));
        QCOMPARE(store->shortcut(A::clearDrawings), Shortcut(14, controlOptionCommand));
        QVERIFY(!store->shortcut(A::window));
    }

    // Two kinds of bad value are told apart. A value of the wrong type, such as text, a real or a
    // dictionary, is ignored and the default stays. A list of integers that makes no valid
    // shortcut, through its length, range or lack of modifiers, leaves the action with no
    // shortcut.
    void loadsStoredValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("keepsDefault");
        QTest::addColumn<int>("keyCode"); // -1: no shortcut
        QTest::addColumn<Modifiers>("modifiers");
        auto area = [](const QVariant &value) { return QVariant(QVariantMap { { QStringLiteral("area"), value } }); };
        // 1179648 is 0x120000, so bits 17 and 20 are set, the two that stand for shift and ctrl.
        QTest::newRow("shift command 4") << area(entry(21, 1179648)) << false << 21 << (shift | ctrl);
        // An empty list means that the user took the shortcut away; a missing entry would bring
        // the default back.
        QTest::newRow("removed default") << area(QVariantList {}) << false << -1 << Modifiers();
        QTest::newRow("no modifiers on an ordinary key") << area(entry(21, 0)) << false << -1 << Modifiers();
        QTest::newRow("shift alone on an ordinary key") << area(entry(21, shift)) << false << -1 << Modifiers();
        QTest::newRow("F5 alone") << area(entry(96, 0)) << false << 96 << Modifiers();
        QTest::newRow("section key alone") << area(entry(10, 0)) << false << 10 << Modifiers();
        QTest::newRow("Print alone") << area(entry(print, 0)) << false << print << Modifiers();
        QTest::newRow("shift F5") << area(entry(96, shift)) << false << 96 << Modifiers(shift);
        // 0x1E00FF loses its low byte and keeps 0x1E0000, bits 17 to 20, which are the four known
        // modifiers.
        QTest::newRow("foreign modifier bits dropped") << area(entry(21, 0x1E00FF)) << false << 21 << ModifierKeys::all;
        QTest::newRow("three integers") << area(QVariantList { 21, 1179648, 5 }) << false << -1 << Modifiers();
        QTest::newRow("one integer") << area(QVariantList { 21 }) << false << -1 << Modifiers();
        QTest::newRow("negative key code") << area(entry(-1, 1179648)) << false << -1 << Modifiers();
        // 70000 is above 65535, the largest 16-bit value; cutting it down instead would give 4464,
        // a different key.
        QTest::newRow("key code beyond 16 bits") << area(entry(70000, 1179648)) << false << -1 << Modifiers();
        QTest::newRow("negative modifiers") << area(entry(21, -1179648)) << false << -1 << Modifiers();
        QTest::newRow("not an array") << area(QStringLiteral("21")) << true << 0 << Modifiers();
        QTest::newRow("text in the array")
            << area(QVariantList { 21, QStringLiteral("x") }) << true << 0 << Modifiers();
        // 21.0 equals 21 in value but is a double, so the entry is rejected by type.
        QTest::newRow("real in the array") << area(QVariantList { 21.0, qint64(1179648) }) << true << 0 << Modifiers();
        QTest::newRow("Boolean in the array")
            << area(QVariantList { true, qint64(1179648) }) << true << 0 << Modifiers();
        QTest::newRow("dictionary entry") << area(QVariantMap {}) << true << 0 << Modifiers();
        QTest::newRow("store not a dictionary")
            << QVariant(QVariantList { entry(21, 1179648) }) << true << 0 << Modifiers();
        // Action names are matched with their case, so "Area" is not "area" and its entry changes
        // nothing.
        QTest::newRow("unknown action only")
            << QVariant(QVariantMap { { QStringLiteral("Area"), entry(1, ctrl) } }) << true << 0 << Modifiers();
    }

    void loadsStoredValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, keepsDefault);
        QFETCH(int, keyCode);
        QFETCH(Modifiers, modifiers);
        const auto loaded = ShortcutStore::load(QVariantMap { { ShortcutStore::storedKey, stored } });
        // Kept as an optional because value() on a missing action would return a default-made
        // Shortcut, which could not be told from a stored one.
        std::optional<Shortcut> area;
        if (loaded.contains(A::area))
            area = loaded.value(A::area);
        if (keepsDefault)
            QCOMPARE(area, ShortcutStore::defaults().value(A::area));
        else if (keyCode < 0)
            QVERIFY(!area);
        else
            QCOMPARE(area, Shortcut(keyCode, modifiers));
        // Nothing else moves.
        for (CaptureAction action : ShortcutStore::actions()) {
            if (action != A::area)
                QCOMPARE(loaded.value(action), ShortcutStore::defaults().value(action));
        }
    }

    void storedFormHoldsOnlyDifferences()
    {
        // With no differences the result is an invalid QVariant, not an empty map, so nothing is
        // left in the preferences.
        QCOMPARE(ShortcutStore::storedForm(ShortcutStore::defaults()), QVariant());
        auto shortcuts = ShortcutStore::defaults();
        shortcuts.insert(A::area, Shortcut(21, shift | ctrl));
        shortcuts.remove(A::recording);
        // Window has no default, so any shortcut on it is a difference; code 96 may stand without
        // modifiers and is saved with 0.
        shortcuts.insert(A::window, Shortcut(96, {}));
        const QVariantMap expected {
            { QStringLiteral("area"), QVariantList { qint64(21), qint64(1179648) } },
            { QStringLiteral("recording"), QVariantList {} },
            { QStringLiteral("window"), QVariantList { qint64(96), qint64(0) } },
        };
        QCOMPARE(ShortcutStore::storedForm(shortcuts), QVariant(expected));
        // Loading the saved form must give back the full map, including the missing recording
        // action.
        QCOMPARE(ShortcutStore::load(QVariantMap { { ShortcutStore::storedKey, expected } }), shortcuts);
    }

    void recordsANewShortcut()
    {
        auto store = makeStore();
        QSignalSpy posted(store.get(), &ShortcutStore::FramewrightShortcutsDidChange);
        store->startRecording(A::area);
        QCOMPARE(store->recording(), std::optional<CaptureAction>(A::area));
        QCOMPARE(posted.size(), 1);

        // Changes of modifiers are noted but not used up, so consume() returns false; the held
        // ones can be shown until a key completes the shortcut.
        QVERIFY(!store->consume(modifiersChanged(shift | ctrl)));
        QCOMPARE(store->heldModifiers(), shift | ctrl);
        QVERIFY(store->consume(keyDown(21, shift | ctrl)));
        QVERIFY(!store->recording());
        QCOMPARE(store->heldModifiers(), Modifiers());
        // One notification for the start and one for the end; the modifier change in between posts
        // none.
        QCOMPARE(posted.size(), 2);
        QCOMPARE(stored(),
            QVariant(QVariantMap { { QStringLiteral("area"), QVariantList { qint64(21), qint64(1179648) } } }));

        // Recording the default again leaves nothing to store.
        store->startRecording(A::area);
        QVERIFY(store->consume(keyDown(21, controlOptionCommand)));
        // The new shortcut equals the default, so the earlier entry for area is dropped rather
        // than saved as 21 with the default modifiers.
        QVERIFY(!stored().isValid());
        QCOMPARE(store->shortcut(A::area), Shortcut(21, controlOptionCommand));
    }

    void deleteRemovesTheShortcutForGood()
    {
        {
            auto store = makeStore();
            store->startRecording(A::allInOne);
            // Code 51 is Backspace; without modifiers it removes the shortcut instead of becoming
            // one.
            QVERIFY(store->consume(keyDown(51)));
            QVERIFY(!store->recording());
            QVERIFY(!store->shortcut(A::allInOne));
            QCOMPARE(stored(), QVariant(QVariantMap { { QStringLiteral("allInOne"), QVariantList {} } }));
        }
        // A second PreferencesStore on the same path plays the next start of the program.
        // m_preferences is still open, so the removal cannot wait for its destructor to be
        // written.
        PreferencesStore reopened(PreferencesStore::standardFilePath());
        ShortcutStore store(reopened, noSystemShortcuts());
        QVERIFY(!store.shortcut(A::allInOne));
        QCOMPARE(store.shortcut(A::area), Shortcut(21, controlOptionCommand));
    }

    // An ordinary key needs Ctrl, Alt or Super, and Shift alone is not enough; keys that stand
    // alone need nothing. Escape, Backspace and Forward Delete have their special meaning just
    // when pressed without modifiers: with Ctrl the first two are stored, and Shift+Backspace is
    // refused like a letter.
    void recordingRules_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<QString>("outcome"); // "stored", "refused", "cancelled", "removed"
        QTest::newRow("plain letter") << 0 << Modifiers() << "refused";
        QTest::newRow("shift letter") << 0 << Modifiers(shift) << "refused";
        QTest::newRow("shift digit") << 21 << Modifiers(shift) << "refused";
        QTest::newRow("F5 alone") << 96 << Modifiers() << "stored";
        QTest::newRow("shift F5") << 96 << Modifiers(shift) << "stored";
        QTest::newRow("section key alone") << 10 << Modifiers() << "stored";
        QTest::newRow("Print alone") << print << Modifiers() << "stored";
        QTest::newRow("Super letter") << 0 << Modifiers(super) << "stored";
        QTest::newRow("Alt letter") << 0 << Modifiers(alt) << "stored";
        QTest::newRow("Escape") << 53 << Modifiers() << "cancelled";
        QTest::newRow("Ctrl Escape is a key") << 53 << Modifiers(ctrl) << "stored";
        QTest::newRow("Forward Delete") << 117 << Modifiers() << "removed";
        QTest::newRow("Ctrl Backspace is a key") << 51 << Modifiers(ctrl) << "stored";
        QTest::newRow("shift Backspace") << 51 << Modifiers(shift) << "refused";
    }

    void recordingRules()
    {
        QFETCH(int, keyCode);
        QFETCH(Modifiers, modifiers);
        QFETCH(QString, outcome);
        auto store = makeStore();
        store->startRecording(A::area);
        // A refused key is used up too, so it does not reach the window while a recording is
        // running.
        QVERIFY(store->consume(keyDown(keyCode, modifiers)));
        if (outcome == QLatin1String("refused")) {
            // A refusal leaves the recording open for another try and keeps the old shortcut.
            QCOMPARE(store->recording(), std::optional<CaptureAction>(A::area));
            QVERIFY(store->refused());
            QCOMPARE(m_beeps, 1);
            QCOMPARE(store->shortcut(A::area), Shortcut(21, controlOptionCommand));
            return;
        }
        QVERIFY(!store->recording());
        QCOMPARE(m_beeps, 0);
        if (outcome == QLatin1String("stored"))
            QCOMPARE(store->shortcut(A::area), Shortcut(keyCode, modifiers));
        else if (outcome == QLatin1String("cancelled"))
            QCOMPARE(store->shortcut(A::area), Shortcut(21, controlOptionCommand));
        else
            QVERIFY(!store->shortcut(A::area));
    }

    void aRefusalBeepsOnceAndANewAttemptClearsIt()
    {
        auto store = makeStore();
        QSignalSpy refusedChanged(store.get(), &ShortcutStore::refusedChanged);
        store->startRecording(A::window);
        QVERIFY(store->consume(keyDown(0)));
        // The third argument marks auto-repeat. Holding the key down sends many of these, and a
        // beep for each would be a stream of noise.
        QVERIFY(store->consume(keyDown(0, {}, true)));
        QVERIFY(store->consume(keyDown(0, {}, true)));
        QCOMPARE(m_beeps, 1);
        QVERIFY(store->refused());
        QVERIFY(!store->consume(modifiersChanged({})));
        QVERIFY(store->refused()); // releasing everything is no new attempt
        QVERIFY(!store->consume(modifiersChanged(ctrl)));
        QVERIFY(!store->refused());
        // One change when the key was refused and one when Ctrl cleared it; repeats and the
        // release of all modifiers add none.
        QCOMPARE(refusedChanged.size(), 2);
        QVERIFY(store->consume(keyDown(13, ctrl)));
        QCOMPARE(store->shortcut(A::window), Shortcut(13, ctrl));
    }

    void recordingNotifications()
    {
        auto store = makeStore();
        QSignalSpy posted(store.get(), &ShortcutStore::FramewrightShortcutsDidChange);
        store->startRecording(A::window);
        store->startRecording(A::window); // already recording it
        QCOMPARE(posted.size(), 1);
        // Moving from window to pin posts one notification, not one for the end and another for
        // the start, so the count goes from 1 to 2.
        store->startRecording(A::pin); // switching ends the first without a notification of its own
        QCOMPARE(posted.size(), 2);
        QCOMPARE(store->recording(), std::optional<CaptureAction>(A::pin));
        store->cancelRecording();
        QCOMPARE(posted.size(), 3);
        store->cancelRecording(); // nothing to cancel
        QCOMPARE(posted.size(), 3);
        QVERIFY(!store->consume(keyDown(0, ctrl))); // no recording: nothing is used
    }

    // The events go to a plain widget and are never handed to the store, so the store has to watch
    // the application's events itself while it records.
    void keyEventsAndClicksReachTheRecording()
    {
        auto store = makeStore();
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        store->startRecording(A::timer);
        // Qt's Meta modifier is read as super and Key_T as code 17.
        QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::MetaModifier);
        QVERIFY(!store->recording());
        QCOMPARE(store->shortcut(A::timer), Shortcut(17, ctrl | super));

        store->startRecording(A::timer);
        // A mouse click ends the recording and leaves the shortcut as it was.
        QTest::mouseClick(&window, Qt::LeftButton);
        QVERIFY(!store->recording());
        QCOMPARE(store->shortcut(A::timer), Shortcut(17, ctrl | super));

        // After the recording the store no longer sees key events.
        QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(store->shortcut(A::timer), Shortcut(17, ctrl | super));
    }

    // The rows also fix which warning wins. An action without a shortcut gets none, even when
    // marked unavailable. The desktop's keys and another action of this program both come before
    // the general text about another app, which is used when nothing more exact is known.
    void conflicts_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("systemHoldsShiftPrint");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("warning");
        const QVariantMap none;
        QTest::newRow("no shortcut") << none << true << true << int(A::window) << QString();
        QTest::newRow("free") << none << false << false << int(A::area) << QString();
        QTest::newRow("desktop screenshot key")
            << QVariantMap { { QStringLiteral("area"), entry(print, shift) } } << true << true << int(A::area)
            << QStringLiteral("Shift+Print is used by desktop screenshots.");
        // Area, openFile and pin all share one shortcut here. The warning names the first other
        // action in group order, which is Capture Area, and not pin.
        QTest::newRow("another action, first in group order")
            << QVariantMap { { QStringLiteral("openFile"), entry(21, controlOptionCommand) },
                   { QStringLiteral("pin"), entry(21, controlOptionCommand) } }
            << false << true << int(A::openFile) << QStringLiteral("Ctrl+Alt+Super+4 is also used by Capture Area.");
        QTest::newRow("the first names the later one")
            << QVariantMap { { QStringLiteral("openFile"), entry(21, controlOptionCommand) } } << false << false
            << int(A::area) << QStringLiteral("Ctrl+Alt+Super+4 is also used by Open File\u2026.");
        QTest::newRow("another application")
            << none << false << true << int(A::area) << QStringLiteral("Used by another app.");
    }

    void conflicts()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, systemHoldsShiftPrint);
        QFETCH(bool, unavailable);
        QFETCH(int, action);
        QFETCH(QString, warning);
        // Must come before makeStore(), which loads the saved shortcuts.
        m_preferences->set(ShortcutStore::storedKey, stored);
        if (systemHoldsShiftPrint)
            m_system = { Shortcut(print, shift) };
        auto store = makeStore();
        if (unavailable)
            store->setUnavailable({ CaptureAction(action) });
        const auto conflict = store->conflict(CaptureAction(action));
        QCOMPARE(conflict.value_or(QString()), warning);
        // Tells no conflict from a conflict with an empty text, which value_or() above would treat
        // alike.
        QCOMPARE(conflict.has_value(), !warning.isEmpty());
    }

    void takesOverTheDesktopScreenshotKeys()
    {
        // pinLast already holds Shift+Print, which area is about to take, and fullscreen has a
        // shortcut that must be replaced by Print.
        m_preferences->set(ShortcutStore::storedKey,
            QVariantMap { { QStringLiteral("pinLast"), entry(print, shift) },
                { QStringLiteral("fullscreen"), entry(20, shift | ctrl) } });
        auto store = makeStore();
        QVERIFY(!store->hasSystemKeys());
        QSignalSpy posted(store.get(), &ShortcutStore::FramewrightShortcutsDidChange);
        store->takeOverSystemKeys();
        // Four actions change, pinLast, fullscreen, area and window, yet a single notification is
        // posted.
        QCOMPARE(posted.size(), 1);
        QVERIFY(store->hasSystemKeys());
        QVERIFY(!store->shortcut(A::pinLast));
        QCOMPARE(store->shortcut(A::fullscreen), Shortcut(print, {}));
        QCOMPARE(store->shortcut(A::area), Shortcut(print, shift));
        QCOMPARE(store->shortcut(A::window), Shortcut(print, alt));
        // pinLast is absent rather than an empty list: it has no default, so having no shortcut is
        // no difference to save.
        const QVariantMap expected {
            { QStringLiteral("fullscreen"), QVariantList { qint64(print), qint64(0) } },
            { QStringLiteral("area"), QVariantList { qint64(print), qint64(shift) } },
            { QStringLiteral("window"), QVariantList { qint64(print), qint64(alt) } },
        };
        QCOMPARE(stored(), QVariant(expected));
        QCOMPARE(SystemScreenshotKeys::takeOverKeys().size(), 3);
    }

    void restoresTheDefaults()
    {
        m_preferences->set(ShortcutStore::storedKey, QVariantMap { { QStringLiteral("area"), QVariantList {} } });
        auto store = makeStore();
        // Set so that the check at the end can show that restoring the defaults leaves this set
        // alone.
        store->setUnavailable({ A::ocr });
        QSignalSpy posted(store.get(), &ShortcutStore::FramewrightShortcutsDidChange);
        store->restoreDefaults();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(store->shortcuts(), ShortcutStore::defaults());
        QVERIFY(!stored().isValid());
        QCOMPARE(store->unavailable(), QSet<CaptureAction> { A::ocr }); // left to the next registration
    }

    void reloadsTheDesktopKeysOnlyWhenTheyChange()
    {
        m_system = { Shortcut(print, {}) };
        auto store = makeStore();
        QCOMPARE(store->systemShortcuts(), m_system);
        QSignalSpy changed(store.get(), &ShortcutStore::systemShortcutsChanged);
        store->reloadSystemShortcuts();
        // The fake's keys are the same as at creation, so reading them again must stay silent.
        QCOMPARE(changed.size(), 0);
        m_system.insert(Shortcut(print, shift));
        store->reloadSystemShortcuts();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store->systemShortcuts().size(), 2);
        // The application's own hot keys are grabbed too, but they are no desktop keys.
        store->setOwnGrabs({ Shortcut(print, shift) });
        // The fake still reports Print and Shift+Print; taking away the program's own Shift+Print
        // leaves Print alone, which is a change and so gives the second signal.
        store->reloadSystemShortcuts();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(store->systemShortcuts(), (QSet<Shortcut> { Shortcut(print, {}) }));
    }

    void unavailablePublishesOnlyChanges()
    {
        auto store = makeStore();
        QSignalSpy changed(store.get(), &ShortcutStore::unavailableChanged);
        // A new store starts with an empty set, so setting an empty one is no change.
        store->setUnavailable({});
        QCOMPARE(changed.size(), 0);
        store->setUnavailable({ A::area });
        // The same set a second time must not signal again, so the count stays at 1.
        store->setUnavailable({ A::area });
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(ShortcutStoreTest)
#include "tst_shortcutstore.moc"
