/*
 * Runs the application delegate inside ShellFixture, whose fakes write what they are asked to do
 * into a shared journal or into the environment's events. A test sets preferences, permissions or
 * a running capture, calls the delegate, then compares the recorded entries, often in exact order.
 * Most tests clear the journal after launch, so that only the step under test is left in it. Work
 * that may arrive later through the event loop is awaited with QTRY_COMPARE. The quiet relaunch
 * rule is also tested alone, with a fixed clock.
 */
#include "ShellFixture.h"

#include "Framewright/App/MainMenu.h"
#include "Framewright/App/MenuWidgets.h"
#include "Framewright/Capture/CaptureError.h"
#include "Framewright/Recording/RecordingStart.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "Platform/Screens/ScreenList.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// The launch sequence, the quiet relaunch, opening files, and quitting.
class AppLaunchTest : public QObject
{
    Q_OBJECT

private:
    // Drops the hot key entries, so the other steps can be compared as an exact list however many
    // keys are grabbed.
    static QStringList withoutHotKeys(const QStringList &entries)
    {
        QStringList kept;
        for (const QString &entry : entries) {
            if (!entry.startsWith(QLatin1String("hotKeys.")))
                kept.append(entry);
        }
        return kept;
    }

    // Finds the tray menu item by its title; null when no item has it, so callers check before
    // use.
    static QAction *statusAction(AppDelegate &delegate, CaptureAction action)
    {
        for (QAction *item : delegate.tray().menu()->actions()) {
            if (MenuWidgets::title(item) == CaptureActions::title(action))
                return item;
        }
        return nullptr;
    }

private Q_SLOTS:
    void launchRunsItsStepsInOrder()
    {
        ShellFixture shell;
        // Lets the hot keys write to the same journal as the windows and services, which is what
        // makes their order comparable. It must be set before launch().
        shell.environment.keys.journal = &shell.journal;
        shell.delegate->launch();

        QVERIFY(!shell.preferences.registeredDefaults().isEmpty());
        QVERIFY(!shell.delegate->tray().mainMenu().entries(WindowMenus::library).isEmpty());
        QVERIFY(!shell.delegate->tray().mainMenu().entries(WindowMenus::editor).isEmpty());
        QVERIFY(shell.delegate->tray().icon());
        QVERIFY(shell.delegate->tray().menu());
        // Hot keys before the update announcer, which comes before the updater, the library window,
        // the setup window and What's New; the warm-up waits 2 s.
        const QStringList entries = shell.journal.entries();
        QVERIFY(!entries.isEmpty());
        QVERIFY(entries.first().startsWith(QLatin1String("hotKeys.grab")));
        QCOMPARE(withoutHotKeys(entries),
            (QStringList {
                "announcer.start", "updates.start", "library.showHistory", "setup.show", "whatsNew.showIfNeeded" }));
        // Delays are recorded in milliseconds, and the warm-up must be the only one asked for.
        QCOMPARE(shell.environment.delays, QList<qint64> { 2000 });
        // mid(5) skips the five steps compared above and leaves what follows the delay.
        QTRY_COMPARE(
            withoutHotKeys(shell.journal.entries()).mid(5), (QStringList { "capture.warmUp", "desktop.prepare" }));
    }

    void launchHandsOverItsCallbacks()
    {
        ShellFixture shell;
        shell.delegate->launch();
        shell.journal.clear();

        // History is the one capture action here that opens a window instead of starting a
        // capture.
        shell.library->onCapture(CaptureAction::history);
        QCOMPARE(shell.journal.entries(), QStringList { "libraryWindow.show" });

        bool proceeded = false;
        // The selection hands over a continuation and goes on only when it is called, so launch
        // must set a callback that calls it.
        shell.selection->beforeStill([&proceeded] { proceeded = true; });
        QVERIFY(proceeded);

        // The first half checks that launch set the callback at all before the second half calls
        // it.
        QVERIFY(shell.announcer->isCapturing && !shell.announcer->isCapturing());
        shell.holdScreen(true);
        QVERIFY(shell.announcer->isCapturing());
        shell.holdScreen(false);
        QVERIFY(shell.announcer->holdsWork && !shell.announcer->holdsWork());

        QSignalSpy rebuilt(&shell.delegate->tray(), &TrayController::menuRebuilt);
        // Reaching the ready stage must rebuild the tray menu exactly once and put the install
        // item at its top.
        shell.updates->setState({ UpdateController::Stage::ready, QStringLiteral("2.4.0"), 0, 0 });
        QCOMPARE(rebuilt.size(), 1);
        QCOMPARE(MenuWidgets::title(shell.delegate->tray().menu()->actions().first()),
            QStringLiteral("Install Update and Relaunch"));

        // A recording's start and end register the hot keys anew.
        const int releases = shell.environment.keys.releases;
        // Each of the two changes releases the old grabs once, hence two more than the count taken
        // after launch.
        shell.recorder().setLifecycle(RecordingController::Lifecycle::recording);
        shell.recorder().setLifecycle(RecordingController::Lifecycle::idle);
        QCOMPARE(shell.environment.keys.releases, releases + 2);
    }

    // Each row gives the two stored values and what must come of them. An invalid QVariant stands
    // for a value that is not stored; "removed" says whether reading the mark also deletes it.
    void quietRelaunchRule_data()
    {
        QTest::addColumn<QVariant>("at");
        QTest::addColumn<QVariant>("library");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("libraryWasOpen");
        QTest::addColumn<bool>("removed");
        // The same fixed time as in the test body; both must be changed together, or the ages in
        // the rows no longer hold.
        const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        QTest::newRow("no mark") << QVariant() << QVariant(true) << false << false << false;
        // A readable time stored as text is not accepted as a mark, and it stays stored.
        QTest::newRow("mark of another type")
            << QVariant(QStringLiteral("2026-05-01T11:55:00Z")) << QVariant(true) << false << false << false;
        QTest::newRow("5 minutes ago") << QVariant(now.addSecs(-300)) << QVariant() << true << false << true;
        QTest::newRow("5 minutes ago, library open")
            << QVariant(now.addSecs(-300)) << QVariant(true) << true << true << true;
        QTest::newRow("599 s ago") << QVariant(now.addSecs(-599)) << QVariant(false) << true << false << true;
        // The limit itself is excluded: at 599 s the relaunch is quiet, at 600 s it is not. The
        // mark is used up either way.
        QTest::newRow("600 s ago") << QVariant(now.addSecs(-600)) << QVariant(false) << false << false << true;
        // The library flag is reported as stored even when the mark is too old to be quiet.
        QTest::newRow("601 s ago") << QVariant(now.addSecs(-601)) << QVariant(true) << false << true << true;
        // A mark 300 s in the future, as after a clock change, still counts as quiet.
        QTest::newRow("5 minutes ahead") << QVariant(now.addSecs(300)) << QVariant() << true << false << true;
        // Booleans are read by the typed rule: the number 1 counts as true, text never does.
        QTest::newRow("library flag as the number 1")
            << QVariant(now.addSecs(-10)) << QVariant(qint64(1)) << true << true << true;
        QTest::newRow("library flag as text")
            << QVariant(now.addSecs(-10)) << QVariant(QStringLiteral("true")) << true << false << true;
    }

    void quietRelaunchRule()
    {
        QFETCH(QVariant, at);
        QFETCH(QVariant, library);
        QFETCH(bool, quiet);
        QFETCH(bool, libraryWasOpen);
        QFETCH(bool, removed);
        IsolatedEnvironment isolated;
        PreferencesStore preferences(isolated.configHome() + QStringLiteral("/preferences.json"));
        preferences.set(QStringLiteral("UpdateQuietRelaunchAt"), at);
        preferences.set(QStringLiteral("UpdateQuietRelaunchLibrary"), library);
        const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

        const UpdateAnnouncer::QuietRelaunch result = UpdateAnnouncer::takeQuietRelaunch(preferences, now);
        QCOMPARE(result.quiet, quiet);
        QCOMPARE(result.libraryWasOpen, libraryWasOpen);
        // The value must be gone if the rule removed it or if it was never stored. For the mark
        // stored as text both sides are false: it must still be there.
        QCOMPARE(
            !preferences.persistentValue(QStringLiteral("UpdateQuietRelaunchAt")).isValid(), removed || !at.isValid());
        // In the "no mark" row the flag was stored and nothing is removed, so it must remain.
        QCOMPARE(!preferences.persistentValue(QStringLiteral("UpdateQuietRelaunchLibrary")).isValid(),
            removed || !library.isValid());
    }

    // Shows the rule's effect on launch: the library window stays closed only if the relaunch is
    // quiet and the window was closed before. 300 s lies within the 600 s limit, 900 s beyond it.
    void quietRelaunchKeepsTheLibraryClosed_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<bool>("libraryWasOpen");
        QTest::addColumn<bool>("shown");
        QTest::newRow("quiet, closed") << qint64(300) << false << false;
        QTest::newRow("quiet, open") << qint64(300) << true << true;
        QTest::newRow("too old") << qint64(900) << false << true;
    }

    void quietRelaunchKeepsTheLibraryClosed()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, libraryWasOpen);
        QFETCH(bool, shown);
        ShellFixture shell;
        // launch() is given no time, so the mark is set relative to the real clock; both ages are
        // far enough from the limit that the test's own running time does not matter.
        shell.preferences.set(
            QStringLiteral("UpdateQuietRelaunchAt"), QDateTime::currentDateTimeUtc().addSecs(-secondsAgo));
        shell.preferences.set(QStringLiteral("UpdateQuietRelaunchLibrary"), libraryWasOpen);
        shell.delegate->launch();
        QCOMPARE(shell.journal.entries().contains(QStringLiteral("library.showHistory")), shown);
        // Launch uses the mark up in every row, even one too old to count, so it cannot affect a
        // later start.
        QVERIFY(!shell.preferences.persistentValue(QStringLiteral("UpdateQuietRelaunchAt")).isValid());
    }

    void setupWindowOnlyUntilShown()
    {
        ShellFixture shell;
        shell.preferences.set(QStringLiteral("setupShown"), true);
        // Denies screen access before launch, which must then leave out the warm-up as well as the
        // setup window.
        shell.environment.denied.insert(PermissionKind::screenRecording, true);
        shell.delegate->launch();
        QVERIFY(!shell.journal.entries().contains(QStringLiteral("setup.show")));
        // Without screen access nothing is warmed up and nothing asks for the permission.
        QVERIFY(shell.environment.delays.isEmpty());
        QVERIFY(shell.environment.events.isEmpty());

        shell.journal.clear();
        shell.environment.denied.clear();
        // The menu command opens the setup window although setupShown is already true; that
        // preference only holds back the automatic opening.
        shell.delegate->performMenuCommand(MenuCommand::delegate(AppCommand::showSetup));
        QCOMPARE(shell.journal.entries(), QStringList { "setup.show" });
        shell.setup->tryItNow();
        QTRY_COMPARE(
            shell.entries(QStringLiteral("flows.")), QStringList { "flows.captureArea capture snap=0 after=stored" });
    }

    // The empty string is the row in which neither capture runs and quitting goes through.
    void quitIsRefusedDuringARecordingOrScrollingCapture_data()
    {
        QTest::addColumn<QString>("running");
        QTest::newRow("recording") << "recording";
        QTest::newRow("scrolling") << "scrolling";
        QTest::newRow("nothing") << "";
    }

    void quitIsRefusedDuringARecordingOrScrollingCapture()
    {
        QFETCH(QString, running);
        ShellFixture shell;
        // The starting stage is enough to refuse; the recording need not have begun.
        if (running == QLatin1String("recording"))
            shell.recorder().setLifecycle(RecordingController::Lifecycle::starting);
        else if (running == QLatin1String("scrolling"))
            shell.scrolling().active = true;
        shell.delegate->performMenuCommand(MenuCommand::delegate(AppCommand::quit));
        // The fake environment counts quits instead of ending the process, so both outcomes can be
        // checked: one quit and no alert, or one alert and no quit.
        if (running.isEmpty()) {
            QCOMPARE(shell.environment.quits, 1);
            QVERIFY(shell.environment.events.isEmpty());
        } else {
            QCOMPARE(shell.environment.quits, 0);
            QCOMPARE(shell.environment.events,
                QStringList {
                    "alert Lumatrope couldn't finish|Finish or discard the active capture before quitting." });
        }
    }

    void terminationCleansUp()
    {
        ShellFixture shell;
        shell.delegate->launch();
        // Makes sure launch grabbed keys, since otherwise the empty list after shutDown() would
        // prove nothing.
        QVERIFY(!shell.environment.keys.grabs.isEmpty());
        shell.journal.clear();
        shell.delegate->shutDown();
        QCOMPARE(shell.journal.entries(),
            (QStringList { "search.cancel", "desktop.stopCaptureWatch", "desktop.removeCovers" }));
        QVERIFY(shell.environment.keys.grabs.isEmpty());
        // The press handler must go too, so that a late key press cannot call into a delegate that
        // has shut down.
        QVERIFY(!shell.environment.keys.onPress);
    }

    void openingAFileAnswersHonestly()
    {
        ShellFixture shell;
        const QString path = shell.isolated.root() + QStringLiteral("/picture.png");
        // The file goes to the library, which answers later; a refusal is logged.
        shell.delegate->openFile(path);
        QCOMPARE(shell.journal.entries(), QStringList { QStringLiteral("library.presentFile file %1").arg(path) });

        shell.journal.clear();
        // The same path given twice is presented twice; duplicates are not merged.
        shell.delegate->openFiles({ path, path });
        QCOMPARE(shell.journal.entries().size(), 2);
    }

    // lumatrope --capture-screen: the start carries the action out once launched, instead of opening the
    // library window; once launched, an action asked by a later start is carried out at once.
    void anActionOfTheCommandLineIsCarriedOutOnceLaunched()
    {
        ShellFixture shell;
        // Asked before launch(), the action is only remembered; the next check shows that no
        // capture has begun.
        shell.delegate->performWhenLaunched(CaptureAction::fullscreen);
        QVERIFY(!shell.journal.entries().contains(QStringLiteral("flows.captureFullScreen")));
        shell.delegate->launch();
        QTRY_COMPARE(shell.journal.entries().count(QStringLiteral("flows.captureFullScreen")), 1);
        QVERIFY(!shell.journal.entries().contains(QStringLiteral("library.showHistory")));

        // Cleared so that the count of 1 below can only come from the second request.
        shell.journal.clear();
        shell.delegate->performWhenLaunched(CaptureAction::fullscreen);
        QTRY_COMPARE(shell.journal.entries().count(QStringLiteral("flows.captureFullScreen")), 1);
        QVERIFY(!shell.journal.entries().contains(QStringLiteral("libraryWindow.show")));
    }

    void aPlainSecondStartOpensTheLibraryWindow()
    {
        ShellFixture shell;
        // An empty list of files means a plain start, which shows the library window.
        shell.delegate->openFiles({});
        QCOMPARE(shell.journal.entries(), QStringList { "libraryWindow.show" });
        shell.journal.clear();
        // With true the second start opens nothing.
        shell.delegate->secondInstanceStarted(true);
        QVERIFY(shell.journal.entries().isEmpty());
    }

    // The item is enabled only while the stored area lies on a connected display. It is worked out
    // anew by updatePreviousAreaItem() and whenever the menu is about to show.
    void previousAreaItemFollowsTheStoredArea()
    {
        ShellFixture shell;
        shell.delegate->launch();
        QAction *previous = statusAction(*shell.delegate, CaptureAction::previous);
        QVERIFY(previous);
        QVERIFY(!previous->isEnabled());
        QVERIFY(!shell.flows().previousRegion());

        const QList<DisplayGeometry> displays = ScreenHelpers::displays();
        QVERIFY(!displays.isEmpty());
        // A small area inside the first display, so both the display and the rectangle fit.
        const CaptureRegion fitting(displays.first().displayID, QRectF(10, 10, 50, 40));
        shell.preferences.set(QStringLiteral("previousRegion"), *fitting.toJson());
        shell.delegate->tray().updatePreviousAreaItem();
        QVERIFY(previous->isEnabled());
        QCOMPARE(shell.flows().previousRegion(), fitting);

        // The same rectangle under the next display ID, which must belong to no connected display
        // for this check to hold.
        const CaptureRegion elsewhere(displays.first().displayID + 1, QRectF(10, 10, 50, 40));
        shell.preferences.set(QStringLiteral("previousRegion"), *elsewhere.toJson());
        // Stands for the user opening the menu: the item must be brought up to date without a
        // direct call.
        Q_EMIT shell.delegate->tray().menu()->aboutToShow();
        QVERIFY(!previous->isEnabled());
    }

    // Which window appears depends on the error and on the permission. A missing display gives an
    // alert while screen access is granted, but the permission window once it is denied.
    void captureErrorsEndInAnAlertOrThePermissionWindow()
    {
        ShellFixture shell;
        const CaptureError missing(CaptureServiceError::missingDisplay);
        shell.errors->present(missing);
        QCOMPARE(shell.environment.events,
            QStringList { QStringLiteral("alert Lumatrope couldn't finish|%1").arg(missing.description()) });

        shell.environment.events.clear();
        // This grab error leads to the permission window by itself, although nothing is denied
        // yet.
        shell.errors->present(CaptureError::fromGrab(GrabError::NoDisplay));
        QCOMPARE(shell.environment.events, QStringList { "permission 0" });

        shell.environment.events.clear();
        shell.environment.denied.insert(PermissionKind::screenRecording, true);
        shell.errors->present(missing);
        QCOMPARE(shell.environment.events, QStringList { "permission 0" });
    }

    void lastRecordingRegion()
    {
        ShellFixture shell;
        QVERIFY(!RecordingStart::storedRegion(shell.preferences));
        const quint32 display = ScreenHelpers::displays().first().displayID;
        // The rectangle is not checked against the display here, only the display.
        const CaptureRegion region(display, QRectF(0, 0, 100000, 5));
        RecordingStart::storeRegion(shell.preferences, region);
        QCOMPARE(RecordingStart::storedRegion(shell.preferences), region);

        // A region on an unknown display is still written, and only the read turns it down. The
        // two checks below tell these apart.
        RecordingStart::storeRegion(shell.preferences, CaptureRegion(display + 1, QRectF(0, 0, 10, 10)));
        QVERIFY(shell.preferences.value(QStringLiteral("lastRecordingRegion")).isValid());
        QVERIFY(!RecordingStart::storedRegion(shell.preferences));

        // Storing no region writes the JSON text null instead of removing the key, and it reads
        // back as no region.
        RecordingStart::storeRegion(shell.preferences, std::nullopt);
        QCOMPARE(shell.preferences.value(QStringLiteral("lastRecordingRegion")).toByteArray(), QByteArray("null"));
        QVERIFY(!RecordingStart::storedRegion(shell.preferences));

        // Text that is not valid JSON must also read as no region instead of failing.
        shell.preferences.set(QStringLiteral("lastRecordingRegion"), QByteArray("{broken"));
        QVERIFY(!RecordingStart::storedRegion(shell.preferences));
    }
};

QTEST_MAIN(AppLaunchTest)
#include "tst_applaunch.moc"
