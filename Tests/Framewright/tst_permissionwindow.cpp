/*
 * Checks the permission windows with the answers from outside supplied by the tests: whether a
 * permission is granted, what state the microphone is in and whether a settings program exists. A
 * typical test shows a window through PermissionWindows, fetches it by kind and reads the labels
 * and buttons a user would see. To play a change on the desktop, a test alters a variable that its
 * callback captured by reference and calls poll(), so it need not wait for the window's own check.
 * A grant closes the window for the other kinds, while the screen recording window stays open and
 * changes its content.
 */
#include "Framewright/Permissions/InkButton.h"
#include "Framewright/Permissions/PermissionTexts.h"
#include "Framewright/Permissions/PermissionWindows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Lets the enum travel through QVariant, which the test data columns and QFETCH use. It has to
// stand before the first use of the type there.
Q_DECLARE_METATYPE(PermissionKind)

namespace {

// Lists the buttons in the order findChildren() returns them, and the tests compare that order
// too. isVisibleTo() asks whether a button is hidden within the window, so the answer does not
// depend on the window itself being on screen.
QStringList buttonTexts(const QWidget *window)
{
    QStringList texts;
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(window))
            texts.append(button->text());
    }
    return texts;
}

// Matches the whole text of a label. A label that holds the text but is hidden does not count, so
// text left over in a hidden part of the window cannot satisfy a test.
bool showsText(const QWidget *window, const QString &text)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(window))
            return true;
    }
    return false;
}

// A session with a settings program for every page (or none), and a sound server that says `state` of
// the microphone: no probe of the machine the tests run on.
PermissionWindow::Session session(
    bool settingsProgram = true, PermissionProbes::Microphone state = PermissionProbes::Microphone::noInput)
{
    // Inside this function the local variable hides the function of the same name. The state is
    // captured by value in the callback below, so it stays fixed; a test that needs it to change
    // puts in a callback of its own.
    PermissionWindow::Session session;
    session.microphone = [state] { return state; };
    session.canOpenSettings = [settingsProgram](PermissionKind) { return settingsProgram; };
    return session;
}

// Looks for a fragment, case-sensitively, where showsText() wants the full label. It suits the
// checks that a phrase appears nowhere in the window, whatever sentence it might be part of.
bool showsTextContaining(const QWidget *window, const QString &part)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().contains(part) && label->isVisibleTo(window))
            return true;
    }
    return false;
}

} // namespace

// The guided permission window: its texts, its once-a-second check and the registry of open windows.
class PermissionWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts()
    {
        for (PermissionKind kind : { PermissionKind::screenRecording, PermissionKind::accessibility,
                 PermissionKind::keystrokes, PermissionKind::microphone, PermissionKind::camera }) {
            const PermissionTexts texts = PermissionTexts::missing(kind);
            // A failed QCOMPARE leaves the test function, so first() below is not reached with an
            // empty list. The comparison of the first step works both ways: a kind that the
            // settings cannot grant must not begin with that sentence.
            QCOMPARE(texts.steps.size(), 3);
            // Only where the desktop's settings can grant it does the first step send the user there
            // (the microphone's steps follow what the sound server found, below).
            if (kind != PermissionKind::microphone)
                QCOMPARE(texts.steps.first() == QStringLiteral("Click Open Desktop Settings."),
                    PermissionTexts::settingsCanGrant(kind));
            // Without a settings program no step sends the user to a button that is not there.
            for (const QString &step : PermissionTexts::missing(kind, false).steps)
                QVERIFY2(!step.startsWith(QLatin1String("Click Open")), qPrintable(step));
            // Both searches are needed: contains() is case-sensitive by default, so "Mac" does not
            // match "macOS".
            QVERIFY(!texts.text.contains(QLatin1String("Mac")));
            QVERIFY(!texts.text.contains(QLatin1String("macOS")));
        }
        // The real ways to lose the screen on X11: a Wayland session, or a display that refuses us.
        const QStringList screen = PermissionTexts::missing(PermissionKind::screenRecording).steps;
        QVERIFY(screen.at(0).contains(QLatin1String("X11")));
        QVERIFY(screen.at(1).contains(QLatin1String("DISPLAY")));
        QCOMPARE(PermissionTexts::missing(PermissionKind::keystrokes).heading, QStringLiteral("Allow keystrokes"));
        QCOMPARE(PermissionTexts::missing(PermissionKind::accessibility).windowTitle, QStringLiteral("Accessibility"));
        QCOMPARE(PermissionTexts::grantedScreenRecording().heading, QStringLiteral("Screen recording is on"));
    }

    void aGrantClosesTheWindow_data()
    {
        // Screen recording has no row here because its window stays open after a grant;
        // screenRecordingWindowTurnsToReopen() covers it.
        QTest::addColumn<PermissionKind>("kind");
        QTest::newRow("accessibility") << PermissionKind::accessibility;
        QTest::newRow("keystrokes") << PermissionKind::keystrokes;
        QTest::newRow("microphone") << PermissionKind::microphone;
        QTest::newRow("camera") << PermissionKind::camera;
    }

    void aGrantClosesTheWindow()
    {
        QFETCH(PermissionKind, kind);
        bool granted = false;
        PermissionWindows windows([&granted](PermissionKind) { return granted; }, nullptr, session());
        QList<QWidget *> made;
        QObject::connect(&windows, &PermissionWindows::windowMade, [&made](QWidget *window) { made.append(window); });
        windows.show(kind);
        // A QPointer turns null when the window is deleted, which is how the test notices below
        // that it is gone. A plain pointer would be left dangling.
        QPointer<PermissionWindow> window = windows.window(kind);
        QVERIFY(window && window->isVisible());
        QCOMPARE(made.size(), 1);
        QCOMPARE(buttonTexts(window),
            (QStringList {
                "Not Now", kind == PermissionKind::microphone ? "Open Sound Settings" : "Open Desktop Settings" }));
        QVERIFY(showsText(window, PermissionTexts::missing(kind).heading));
        QVERIFY(!windows.windowIDs(kind).isEmpty());

        // A check that finds nothing new must leave the window open. Without this step, a window
        // that closed at any poll() would pass the test as well.
        window->poll();
        QVERIFY(window && window->isVisible());
        granted = true;
        window->poll();
        // Waits with the event loop running, since the window may be deleted only after poll() has
        // returned. The registry is checked after that, and must have forgotten both the window
        // and its IDs.
        QTRY_VERIFY(!window); // closed and gone
        QVERIFY(!windows.window(kind));
        QVERIFY(windows.windowIDs(kind).isEmpty());
    }

    // The microphone's window says what the sound server found, in this desktop's terms: no list of
    // programs to look in, and a button only where a program shows the sound inputs.
    void microphoneWindowSaysWhatTheSoundServerFound_data()
    {
        using M = PermissionProbes::Microphone;
        // The state is passed as an int because only PermissionKind is declared as a metatype
        // here; the test casts it back.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("settingsProgram");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("buttons");
        const QStringList withSettings { "Not Now", "Open Sound Settings" };
        const QStringList without { "Not Now" };
        QTest::newRow("no sound server") << int(M::noSoundServer) << true << "No sound server" << withSettings;
        QTest::newRow("no input") << int(M::noInput) << true << "No microphone found" << withSettings;
        QTest::newRow("muted") << int(M::muted) << true << "The microphone is muted" << withSettings;
        QTest::newRow("muted, no sound settings") << int(M::muted) << false << "The microphone is muted" << without;
        QTest::newRow("no input, no sound settings") << int(M::noInput) << false << "No microphone found" << without;
    }

    void microphoneWindowSaysWhatTheSoundServerFound()
    {
        QFETCH(int, state);
        QFETCH(bool, settingsProgram);
        QFETCH(QString, heading);
        QFETCH(QStringList, buttons);
        // Captured by reference below, so that assigning to it later changes what the open window
        // learns at its next check. It is declared before the windows and therefore outlives them.
        auto microphone = PermissionProbes::Microphone(state);
        PermissionWindow::Session desk = session(settingsProgram);
        desk.microphone = [&microphone] { return microphone; };
        PermissionWindows windows([](PermissionKind) { return false; }, nullptr, desk);
        windows.show(PermissionKind::microphone);
        PermissionWindow *window = windows.window(PermissionKind::microphone);
        QVERIFY(window);
        QVERIFY(showsText(window, heading));
        QCOMPARE(buttonTexts(window), buttons);
        for (const QString &elsewhere : { QStringLiteral("Not in the list"), QStringLiteral("Turn on Lumatrope"),
                 QStringLiteral("Open Desktop Settings") })
            QVERIFY2(!showsTextContaining(window, elsewhere), qPrintable(elsewhere));
        // The steps have to agree with the buttons: where the settings button is missing, no label
        // may tell the user to click it.
        if (!settingsProgram)
            QVERIFY(!showsTextContaining(window, QStringLiteral("Click Open")));
        // A device plugged in meanwhile, but muted: the window follows at its next check.
        microphone = PermissionProbes::Microphone::muted;
        // In the "no input" row the heading goes from "No microphone found" to "The microphone is
        // muted". In the rows that start muted nothing changes, and the text must simply survive
        // the check. The permission stays refused throughout, so the window remains open.
        window->poll();
        QVERIFY(showsText(window, QStringLiteral("The microphone is muted")));
        QVERIFY(showsTextContaining(window, QStringLiteral("Unmute")));
    }

    // Where the session has no settings program for the page, no kind offers a button that would do
    // nothing.
    void noSettingsProgramNoButton_data()
    {
        QTest::addColumn<PermissionKind>("kind");
        QTest::newRow("accessibility") << PermissionKind::accessibility;
        QTest::newRow("keystrokes") << PermissionKind::keystrokes;
        QTest::newRow("camera") << PermissionKind::camera;
        QTest::newRow("microphone") << PermissionKind::microphone;
    }

    void noSettingsProgramNoButton()
    {
        QFETCH(PermissionKind, kind);
        PermissionWindows windows([](PermissionKind) { return false; }, nullptr, session(false));
        windows.show(kind);
        // buttonTexts() skips hidden buttons, so this holds whether the settings button is hidden
        // or was never made.
        QCOMPARE(buttonTexts(windows.window(kind)), QStringList { "Not Now" });
    }

    void screenRecordingWindowTurnsToReopen()
    {
        bool granted = false;
        PermissionWindows windows([&granted](PermissionKind) { return granted; }, nullptr, session());
        int reopened = 0;
        windows.onReopen = [&reopened] { ++reopened; };
        windows.show(PermissionKind::screenRecording);
        // A plain pointer will do here, unlike in aGrantClosesTheWindow(): this window has to stay
        // open through both changes of the permission.
        PermissionWindow *window = windows.window(PermissionKind::screenRecording);
        QVERIFY(!window->granted());
        // No desktop setting grants the screen on X11: no button pretends to, and no list to look in.
        QCOMPARE(buttonTexts(window), QStringList { "Not Now" });
        QVERIFY(showsText(window, PermissionTexts::missing(PermissionKind::screenRecording).steps.first()));
        QVERIFY(!showsText(window, PermissionTexts::listNote()));

        granted = true;
        // The same window switches to its granted look: new heading, no note about the list, and
        // other buttons. The checks run directly after poll(), so the switch must be complete when
        // it returns.
        window->poll();
        QVERIFY(window->isVisible());
        QVERIFY(window->granted());
        QVERIFY(showsText(window, QStringLiteral("Screen recording is on")));
        QVERIFY(!showsText(window, PermissionTexts::listNote()));
        QCOMPARE(buttonTexts(window), (QStringList { "Later", "Reopen Lumatrope" }));
        window->findChild<InkButton *>()->click();
        QCOMPARE(reopened, 1);

        granted = false; // withdrawn while open: back to the steps
        window->poll();
        QVERIFY(!window->granted());
        QVERIFY(showsText(window, PermissionTexts::missing(PermissionKind::screenRecording).steps.first()));
        QCOMPARE(buttonTexts(window), QStringList { "Not Now" });
    }

    void aGrantedScreenRecordingWindowStartsGranted()
    {
        PermissionWindows windows([](PermissionKind) { return true; }, nullptr, session());
        windows.show(PermissionKind::screenRecording);
        // There is no poll() before this, so show() itself must leave the window in the granted
        // state.
        QVERIFY(windows.window(PermissionKind::screenRecording)->granted());
    }

    void oneWindowPerKind()
    {
        PermissionWindows windows([](PermissionKind) { return false; }, nullptr, session());
        int made = 0;
        QObject::connect(&windows, &PermissionWindows::windowMade, [&made](QWidget *) { ++made; });
        windows.show(PermissionKind::camera);
        PermissionWindow *camera = windows.window(PermissionKind::camera);
        // Moves the window away from where it first came up. Otherwise a second show() that put it
        // back in its starting place would go unnoticed.
        camera->move(camera->pos() + QPoint(40, 30));
        const QPoint moved = camera->pos();
        windows.show(PermissionKind::camera); // brought forward where it is
        QCOMPARE(windows.window(PermissionKind::camera), camera);
        QCOMPARE(camera->pos(), moved);
        windows.show(PermissionKind::microphone);
        // Two windows from three calls of show(): one for the camera, none for the camera's second
        // call, and one for the microphone.
        QCOMPARE(made, 2);
        QVERIFY(windows.window(PermissionKind::microphone) != camera);

        // "Not Now" closes it; the next show makes a fresh one.
        QPointer<PermissionWindow> closing = camera;
        // The loop goes on reading buttons after the click, so it relies on the window being
        // deleted later from the event loop and not within click(). Once the wait below is over,
        // the pointer camera must not be used again.
        for (QPushButton *button : camera->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Not Now"))
                button->click();
        }
        QTRY_VERIFY(!closing);
        windows.show(PermissionKind::camera);
        QCOMPARE(made, 3);
    }

    void ensureAsksTheWindowOnlyWhenMissing()
    {
        bool granted = true;
        PermissionWindows windows([&granted](PermissionKind) { return granted; }, nullptr, session());
        int before = 0;
        // With the permission granted, ensure() returns true and does nothing else: the callback
        // does not run and no window is made.
        QVERIFY(windows.ensure(PermissionKind::microphone, [&before] { ++before; }));
        QCOMPARE(before, 0);
        QVERIFY(!windows.window(PermissionKind::microphone));

        granted = false;
        // The QVERIFY inside the lambda returns only from the lambda. A failure there is still
        // recorded, but the test function carries on with the checks that follow.
        QVERIFY(!windows.ensure(PermissionKind::camera, [&before, &windows] {
            ++before;
            QVERIFY(!windows.window(PermissionKind::camera)); // runs before the window comes up
        }));
        // The count is 1 because the earlier, granted call added nothing and this one ran the
        // callback once.
        QCOMPARE(before, 1);
        QVERIFY(windows.window(PermissionKind::camera));
    }

    void inkButtonLook()
    {
        // The opacities come from static functions, so they can be checked without making or
        // painting a button. QCOMPARE compares doubles with a small tolerance, so values such as
        // 0.45 need no exact binary match.
        QCOMPARE(InkButton::plateOpacity(true, true), 0.8);
        QCOMPARE(InkButton::plateOpacity(false, true), 0.9);
        QCOMPARE(InkButton::plateOpacity(false, false), 1.0);
        QCOMPARE(InkButton::buttonOpacity(false), 0.45);
        InkButton button(QStringLiteral("Go"));
        // A two-letter label needs little room, which puts the minimum size to the test: at least
        // 56 wide and 24 high.
        QVERIFY(button.sizeHint().width() >= 56);
        QVERIFY(button.sizeHint().height() >= 24);
    }
};

// Creates the application object that widgets need before any test runs. The .moc include has to
// follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PermissionWindowTest)
#include "tst_permissionwindow.moc"
