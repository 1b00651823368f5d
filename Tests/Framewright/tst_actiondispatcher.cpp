#include "FakeDrawingOverlay.h"
#include "ShellFixture.h"

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

// Lets the enum travel through QVariant, which is how QTest stores a data column and how QFETCH
// reads it back.
Q_DECLARE_METATYPE(CaptureAction)

namespace {

// Encodes a solid red picture in memory. QBuffer writes through the pointer into data, so the
// bytes are complete once save() returns. Callers tell their pictures apart by size alone, such as
// 4x3 and 5x2.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

// The admission and the effect of every action, over the stand-in services.
class ActionDispatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls the slot without the suffix once for each row added here. The flow column is the
    // exact journal text, so a changed snap or after value fails the row: areaCopy, areaSave and
    // areaEdit differ from area only in after, and areaSnap only in snap.
    void captureActionsRunTheirFlow_data()
    {
        QTest::addColumn<CaptureAction>("action");
        QTest::addColumn<QString>("flow");
        QTest::newRow("area") << CaptureAction::area << "flows.captureArea capture snap=0 after=stored";
        QTest::newRow("previous") << CaptureAction::previous << "flows.capturePreviousArea";
        QTest::newRow("fullscreen") << CaptureAction::fullscreen << "flows.captureFullScreen";
        QTest::newRow("window") << CaptureAction::window << "flows.chooseWindow timer=0";
        QTest::newRow("scrolling") << CaptureAction::scrolling << "flows.startScrolling";
        QTest::newRow("timer") << CaptureAction::timer << "flows.startTimerCapture 3";
        QTest::newRow("ocr") << CaptureAction::ocr << "flows.captureArea text snap=0 after=stored";
        QTest::newRow("recording") << CaptureAction::recording << "flows.startRecording";
        QTest::newRow("pin") << CaptureAction::pin << "flows.captureArea pin snap=0 after=stored";
        QTest::newRow("areaCopy") << CaptureAction::areaCopy << "flows.captureArea capture snap=0 after=copy";
        QTest::newRow("areaSave") << CaptureAction::areaSave << "flows.captureArea capture snap=0 after=save";
        QTest::newRow("areaEdit") << CaptureAction::areaEdit << "flows.captureArea capture snap=0 after=open";
        QTest::newRow("areaSnap") << CaptureAction::areaSnap << "flows.captureArea capture snap=1 after=stored";
    }

    void captureActionsRunTheirFlow()
    {
        QFETCH(CaptureAction, action);
        QFETCH(QString, flow);
        ShellFixture shell;
        // The timer row expects 3 seconds although the test stores no setting itself, so the
        // registered defaults have to be in place before the action runs.
        FramewrightDefaults::registerDefaults(shell.preferences);

        shell.delegate->perform(action, false);
        QVERIFY(shell.gate->busy()); // further captures are refused until the flow starts
        // Nothing has spun the event loop yet, so this shows that perform() only queues the flow.
        // Any wait placed before this line would let the flow start and break the check.
        QVERIFY(shell.entries(QStringLiteral("flows.")).isEmpty());
        QTRY_COMPARE(shell.entries(QStringLiteral("flows.")), QStringList { flow });
        QVERIFY(!shell.gate->busy());
        // The list must match exactly: the icons are hidden once per capture, and no other desktop
        // call is made.
        QCOMPARE(
            shell.entries(QStringLiteral("desktop.")), QStringList { QStringLiteral("desktop.hideIconsForCapture") });
        QVERIFY(shell.environment.delays.isEmpty()); // a hot key does not wait for a menu to close
        QVERIFY(shell.environment.events.isEmpty());
    }

    // The second argument of perform() marks a request that came from a menu. menuAction() takes
    // the raw integer of an action and must lead to the same 180 delay as perform() with true.
    void onlyMenuRequestsWaitForTheMenuToClose()
    {
        ShellFixture shell;
        shell.delegate->menuAction(CaptureActions::rawValue(CaptureAction::fullscreen));
        QTRY_COMPARE(
            shell.entries(QStringLiteral("flows.")), QStringList { QStringLiteral("flows.captureFullScreen") });
        QCOMPARE(shell.environment.delays, QList<qint64> { 180 });

        shell.delegate->perform(CaptureAction::fullscreen, true);
        // The journal and the delays are not cleared between the two requests, so the second one
        // shows up as a second entry in each list.
        QTRY_COMPARE(shell.entries(QStringLiteral("flows.")).size(), 2);
        QCOMPARE(shell.environment.delays, (QList<qint64> { 180, 180 }));
    }

    // Integers that match no action, on both sides of zero, must be dropped before anything is
    // journalled or the gate is taken.
    void tagsThatNameNoActionAreIgnored_data()
    {
        QTest::addColumn<int>("tag");
        QTest::newRow("32") << 32;
        QTest::newRow("-1") << -1;
        QTest::newRow("1000") << 1000;
    }

    void tagsThatNameNoActionAreIgnored()
    {
        QFETCH(int, tag);
        ShellFixture shell;
        shell.delegate->menuAction(tag);
        // Gives a wrongly queued flow the chance to run; without it the journal would be empty
        // merely because the check came too early.
        QCoreApplication::processEvents();
        QVERIFY(shell.journal.entries().isEmpty());
        QVERIFY(!shell.gate->busy());
    }

    // Crosses three blocking states with thirteen capture actions. That makes 39 pairs, less the
    // one skipped below, so 38 rows. A new capture action has to be added to this list to be
    // covered here.
    void captureActionsAreRefused_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<CaptureAction>("action");
        const QList<CaptureAction> captures { CaptureAction::area, CaptureAction::previous, CaptureAction::fullscreen,
            CaptureAction::window, CaptureAction::scrolling, CaptureAction::timer, CaptureAction::ocr,
            CaptureAction::pin, CaptureAction::areaCopy, CaptureAction::areaSave, CaptureAction::areaEdit,
            CaptureAction::areaSnap, CaptureAction::recording };
        for (const QString &state :
            { QStringLiteral("busy"), QStringLiteral("recording"), QStringLiteral("scrolling") }) {
            for (CaptureAction action : captures) {
                if (state == QLatin1String("recording") && action == CaptureAction::recording)
                    continue; // stops the recording instead: a direct action
                QTest::addRow("%s %s", qPrintable(state), qPrintable(CaptureActions::caseName(action)))
                    << state << action;
            }
        }
    }

    void captureActionsAreRefused()
    {
        QFETCH(QString, state);
        QFETCH(CaptureAction, action);
        ShellFixture shell;
        // Each state blocks captures by a different route: a held screen, an active recorder or an
        // active scrolling capture. Only the first of them makes the gate busy.
        if (state == QLatin1String("busy"))
            shell.holdScreen(true);
        else if (state == QLatin1String("recording"))
            shell.recorder().setLifecycle(RecordingController::Lifecycle::recording);
        else
            shell.scrolling().active = true;

        shell.delegate->perform(action, true);
        // Two passes, so that an event posted while the first pass runs is also delivered before
        // the journal is judged empty.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(shell.journal.entries().isEmpty());
        QVERIFY(shell.environment.events.isEmpty()); // silently
        // A refusal must leave the gate as it was: still held in the busy state, where the test
        // took it, and free in the other two.
        QCOMPARE(shell.gate->busy(), state == QLatin1String("busy"));
    }

    // A missing permission ends the capture before any service is touched. The empty journal shows
    // that not even the desktop icons were hidden, and the free gate shows that a later capture is
    // not locked out.
    void captureWithoutScreenAccessOpensThePermissionWindow()
    {
        ShellFixture shell;
        shell.environment.denied.insert(PermissionKind::screenRecording, true);
        shell.delegate->perform(CaptureAction::area, false);
        QCoreApplication::processEvents();
        QCOMPARE(shell.environment.events, QStringList { QStringLiteral("permission 0") });
        QVERIFY(!shell.gate->busy());
        QVERIFY(shell.journal.entries().isEmpty());
    }

    // The idle rows expect an empty list because, with no recording in progress, these four
    // actions do nothing and raise no notice either.
    void directActionsRunAtOnceWhateverTheState_data()
    {
        QTest::addColumn<CaptureAction>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("history") << CaptureAction::history << QStringList { "libraryWindow.show" };
        QTest::newRow("toggleCards") << CaptureAction::toggleCards << QStringList { "quickAccess.toggleHidden" };
        QTest::newRow("closeAllCards") << CaptureAction::closeAllCards << QStringList { "quickAccess.closeAll" };
        QTest::newRow("togglePins") << CaptureAction::togglePins << QStringList { "pins.setAllHidden 1" };
        QTest::newRow("closePins") << CaptureAction::closePins << QStringList { "pins.closeAll" };
        QTest::newRow("openFile") << CaptureAction::openFile << QStringList { "library.openFile" };
        QTest::newRow("openClipboard") << CaptureAction::openClipboard << QStringList { "library.openClipboard" };
        QTest::newRow("captureHistory") << CaptureAction::captureHistory << QStringList { "captureHistory.show" };
        QTest::newRow("desktop") << CaptureAction::desktop << QStringList { "desktop.toggle" };
        QTest::newRow("pauseRecording idle") << CaptureAction::pauseRecording << QStringList {};
        QTest::newRow("restartRecording idle") << CaptureAction::restartRecording << QStringList {};
        QTest::newRow("drawOnScreen idle") << CaptureAction::drawOnScreen << QStringList {};
        QTest::newRow("clearDrawings idle") << CaptureAction::clearDrawings << QStringList {};
    }

    // Sets up both obstacles that would stop a capture, a held screen and a denied permission, and
    // asks as if from a menu. The journal is compared without running the event loop, so the
    // action has to finish inside perform(), with no delay.
    void directActionsRunAtOnceWhateverTheState()
    {
        QFETCH(CaptureAction, action);
        QFETCH(QStringList, expected);
        ShellFixture shell;
        shell.holdScreen(true);
        shell.environment.denied.insert(PermissionKind::screenRecording, true);
        shell.delegate->perform(action, true);
        QCOMPARE(shell.journal.entries(), expected);
        QVERIFY(shell.environment.events.isEmpty());
        QVERIFY(shell.environment.delays.isEmpty());
    }

    // Screen access is denied here, yet the bar must still appear. The journal keeps call order,
    // so the comparison also fixes that the icons are hidden before the bar is shown.
    void allInOneRaisesTheCoversThenShowsTheBar()
    {
        ShellFixture shell;
        shell.environment.denied.insert(PermissionKind::screenRecording, true);
        shell.delegate->perform(CaptureAction::allInOne, true);
        QTRY_COMPARE(shell.journal.entries(), (QStringList { "desktop.hideIconsForCapture", "flows.showCaptureBar" }));
        QVERIFY(!shell.gate->busy());
    }

    // The same action both opens and closes: the second request must see that the first one left
    // the history showing.
    void captureHistoryToggles()
    {
        ShellFixture shell;
        shell.delegate->perform(CaptureAction::captureHistory, false);
        shell.delegate->perform(CaptureAction::captureHistory, false);
        QCOMPARE(shell.journal.entries(), (QStringList { "captureHistory.show", "captureHistory.close animated=1" }));
    }

    void desktopActionRetitlesTheMenus()
    {
        ShellFixture shell;
        shell.delegate->tray().rebuildMenu();
        // Finds the item by the words its two titles share and skips actions that carry data. It
        // reads the menu afresh on each call, so no QAction pointer is kept across a rebuild. An
        // empty string means that no such item exists.
        auto desktopTitle = [&shell] {
            for (QAction *action : shell.delegate->tray().menu()->actions()) {
                if (action->data().isNull() && action->text().contains(QLatin1String("Desktop Icons")))
                    return action->text();
            }
            return QString();
        };
        QCOMPARE(desktopTitle(), QStringLiteral("Hide Desktop Icons"));
        // The test does not rebuild the menu after this, so the new title has to come from the
        // action itself.
        shell.delegate->perform(CaptureAction::desktop, true);
        QCOMPARE(desktopTitle(), QStringLiteral("Show Desktop Icons"));
    }

    // Walks the recorder from starting to recording to stopped. Pausing and restarting are already
    // accepted while it starts, but drawing needs a running recording as well as an overlay.
    void recordingControls()
    {
        ShellFixture shell;
        StandInRecordingController &recorder = shell.recorder();
        FakeDrawingOverlay overlay(shell.journal);
        recorder.setLifecycle(RecordingController::Lifecycle::starting);
        recorder.setDrawing(&overlay);
        shell.delegate->perform(CaptureAction::pauseRecording, false);
        shell.delegate->perform(CaptureAction::restartRecording, false);
        shell.delegate->perform(CaptureAction::drawOnScreen, false); // not yet recording: nothing
        shell.delegate->perform(CaptureAction::clearDrawings, false);
        QCOMPARE(shell.journal.entries(), (QStringList { "recorder.pause", "recorder.restart" }));

        shell.journal.clear();
        recorder.setLifecycle(RecordingController::Lifecycle::recording);
        recorder.setDrawing(&overlay);
        // Drawing is a toggle: the first request journals drawing.begin and the second
        // drawing.end. Clearing still works after drawing has ended.
        shell.delegate->perform(CaptureAction::drawOnScreen, false);
        shell.delegate->perform(CaptureAction::drawOnScreen, false);
        shell.delegate->perform(CaptureAction::clearDrawings, false);
        // The overlay is a local declared after the shell and so is destroyed before it; this also
        // detaches it from the recorder before that happens.
        recorder.setDrawing(nullptr);
        shell.delegate->perform(CaptureAction::drawOnScreen, false); // no overlay: nothing
        shell.delegate->perform(CaptureAction::recording, false); // stops the take
        QCOMPARE(shell.journal.entries(),
            (QStringList { "drawing.begin", "drawing.end", "drawing.clear", "recorder.stop" }));
        QVERIFY(!recorder.isActive());
    }

    // The seconds are kept within 1 to 30, so 45 becomes 30 and both 0 and -5 become 1. A stored
    // text is not parsed: "9" gives 1, neither 9 nor the registered default of 3.
    void selfTimerSecondsAreClamped_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0") << QVariant(qint64(0)) << 1;
        QTest::newRow("45") << QVariant(qint64(45)) << 30;
        QTest::newRow("7") << QVariant(qint64(7)) << 7;
        QTest::newRow("negative") << QVariant(qint64(-5)) << 1;
        QTest::newRow("text") << QVariant(QStringLiteral("9")) << 1;
    }

    void selfTimerSecondsAreClamped()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, seconds);
        ShellFixture shell;
        FramewrightDefaults::registerDefaults(shell.preferences);
        // Stored after the defaults are registered, so that this value is the one in effect when
        // the timer starts.
        shell.preferences.set(QStringLiteral("selfTimerSeconds"), stored);
        shell.delegate->perform(CaptureAction::timer, false);
        QTRY_COMPARE(shell.entries(QStringLiteral("flows.")),
            QStringList { QStringLiteral("flows.startTimerCapture %1").arg(seconds) });
    }

    // An empty notice column stands for no notice at all. The other rows fix the singular and
    // plural wording, and show that only the last part of the folder path is named:
    // /home/someone/Exports gives "In Exports."
    void saveAllCardsNotice_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("notice");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << "notice Saved 1 capture|In Exports.|square.and.arrow.down";
        QTest::newRow("three") << 3 << "notice Saved 3 captures|In Exports.|square.and.arrow.down";
    }

    void saveAllCardsNotice()
    {
        QFETCH(int, count);
        QFETCH(QString, notice);
        ShellFixture shell;
        if (count > 0)
            shell.quickAccess->saveAnswer
                = QuickAccessController::Saved { count, QStringLiteral("/home/someone/Exports") };
        shell.delegate->perform(CaptureAction::saveAllCards, false);
        QCOMPARE(shell.environment.events, notice.isEmpty() ? QStringList() : QStringList { notice });
    }

    void restoreLastCardNotice()
    {
        ShellFixture shell;
        shell.delegate->perform(CaptureAction::restoreLastCard, false);
        QCOMPARE(shell.environment.events,
            QStringList { "notice No card to bring back|Every capture already has a card, or the Library is "
                          "empty.|arrow.uturn.backward" });
        // Events pile up on the environment, so the first notice has to go before the empty check
        // can speak for the second request alone.
        shell.environment.events.clear();
        shell.quickAccess->restoreAnswer = true;
        shell.delegate->perform(CaptureAction::restoreLastCard, false);
        QVERIFY(shell.environment.events.isEmpty());
    }

    void lastScreenshotNeedsAnImage_data()
    {
        QTest::addColumn<CaptureAction>("action");
        QTest::newRow("pinLast") << CaptureAction::pinLast;
        QTest::newRow("editLast") << CaptureAction::editLast;
    }

    // Takes one shell through three library states in turn: empty, holding only a movie, then
    // holding a movie with an older image. Only the last may reach the library service.
    void lastScreenshotNeedsAnImage()
    {
        QFETCH(CaptureAction, action);
        ShellFixture shell;
        const QString noScreenshot = QStringLiteral("notice No screenshot yet|Take one, then try again.|photo");

        shell.delegate->perform(action, false); // empty library
        QCOMPARE(shell.environment.events, QStringList { noScreenshot });

        // Only a movie: still none.
        LibraryHistoryStore store(shell.library->store().rootPath());
        const QString movie = shell.isolated.root() + QStringLiteral("/take.mp4");
        QFile file(movie);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not really a movie");
        file.close();
        // The record is written through a second store opened on the same root as the shell's
        // library, so the delegate has to notice a change it did not make itself. Recording the
        // movie at the current time keeps it newer than the image added below.
        QVERIFY(store
                    .addMediaFile(movie, std::nullopt, LibraryCaptureSource::recording, std::nullopt,
                        QDateTime::currentDateTimeUtc())
                    .ok());
        shell.environment.events.clear();
        shell.delegate->perform(action, false);
        QCOMPARE(shell.environment.events, QStringList { noScreenshot });
        QVERIFY(shell.entries(QStringLiteral("library.")).isEmpty());

        // An older image behind the movie is found: the newest image counts, not the newest record.
        const LibraryResult<LibraryItem> image = store.addImage(
            pngOf(4, 3), 4, 3, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTimeUtc().addSecs(-60));
        QVERIFY(image.ok());
        shell.environment.events.clear();
        shell.delegate->perform(action, false);
        QVERIFY(shell.environment.events.isEmpty());
        // Pinning is recognised by the picture's size, 4x3 as encoded above, and editing by the
        // file name the store gave the image. The second branch is right for editLast only, so a
        // further row in the table would need its own text.
        const QString expected = action == CaptureAction::pinLast
            ? QStringLiteral("library.pin 4x3 frame=none")
            : QStringLiteral("library.openEditor %1").arg(image.value().fileName);
        // The picture is read away from the GUI thread.
        QTRY_COMPARE(shell.entries(QStringLiteral("library.")), QStringList { expected });
        QVERIFY(shell.environment.events.isEmpty());
    }

    // Makes three requests: one with no file chosen, one for a path that does not exist and one
    // for a real picture. Only the last may be journalled, and the first two must fail without a
    // notice.
    void pinFilePinsOnlyAnImage()
    {
        ShellFixture shell;
        shell.delegate->perform(CaptureAction::pinFile, false); // cancelled
        const QString picture = shell.isolated.root() + QStringLiteral("/picture.png");
        QFile png(picture);
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(pngOf(5, 2));
        png.close();
        shell.environment.imageToPin = shell.isolated.root() + QStringLiteral("/missing.png");
        shell.delegate->perform(CaptureAction::pinFile, false);
        shell.environment.imageToPin = picture;
        shell.delegate->perform(CaptureAction::pinFile, false);
        // The file is read away from the GUI thread.
        QTRY_COMPARE(shell.journal.entries(), QStringList { QStringLiteral("library.pin 5x2 frame=none") });
        QVERIFY(shell.environment.events.isEmpty());
    }

    // Holds copies of both predicates beyond the delegate's life. Each capturing condition is
    // switched off before the next is raised, so every check rests on a single cause; keep that
    // order when adding one.
    void capturingAndWorkPredicates()
    {
        ShellFixture shell;
        const std::function<bool()> capturing = shell.delegate->isCapturingPredicate();
        const std::function<bool()> work = shell.delegate->holdsWorkPredicate();
        QVERIFY(!capturing());
        QVERIFY(!work());

        shell.holdScreen(true);
        QVERIFY(capturing());
        shell.holdScreen(false);
        shell.selection->selecting = true;
        QVERIFY(capturing());
        shell.selection->selecting = false;
        shell.flows().countdown = true;
        QVERIFY(capturing());
        shell.flows().countdown = false;
        shell.flows().captureBar = true;
        QVERIFY(capturing());
        shell.flows().captureBar = false;
        shell.scrolling().active = true;
        QVERIFY(capturing());
        shell.scrolling().active = false;
        shell.recorder().setLifecycle(RecordingController::Lifecycle::finishing);
        QVERIFY(capturing());

        shell.pins->pins = 1;
        QVERIFY(work());
        shell.pins->pins = 0;
        shell.editors->open = true;
        QVERIFY(work());

        // The recorder is still finishing and an editor is still open, so both predicates would be
        // true with a live delegate. Their false answers therefore come from the delegate being
        // gone, not from an idle shell.
        shell.delegate.reset();
        QVERIFY(!capturing()); // the delegate is gone: false
        QVERIFY(!work());
    }
};

// Supplies main() with an application object, which the event loop and the tray menu need. The moc
// file is included below because the Q_OBJECT class is declared in a source file rather than a
// header.
QTEST_MAIN(ActionDispatcherTest)
#include "tst_actiondispatcher.moc"
