/*
 * Tests the update controller from check to relaunch at two levels. Most tests give it a scripted
 * updater, emit the updater's signals by hand and compare the stage, recorded calls, notices,
 * window requests and quits. The others use the real Updater against a loopback HTTPS server, with
 * a signed release and an install root in a temporary folder. The controller owns its updater, so
 * tests that drive one keep a plain pointer taken before handing it over. Saved switches and check
 * times are tested by opening the same preferences file twice, and a null updater stands for a
 * copy that cannot update itself.
 */
#include "Framewright/Updates/SelfUpdateController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Updates/Updater.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/UpdateTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The updater's side of the conversation, played by the test: records what the controller asks for.
class ScriptedUpdater : public Updater
{
public:
    QStringList calls;
    // Empty lets install() succeed. The installFails step fills it, and the controller then treats
    // the installation as refused.
    QString installError;

    ScriptedUpdater() : Updater(UpdaterSettings {}) { }
    void check() override { calls.append(QStringLiteral("check")); }
    void download(const UpdateFeedItem &item) override { calls.append(QStringLiteral("download ") + item.version); }
    void cancel() override { calls.append(QStringLiteral("cancel")); }
    // The call is recorded before the result is known, so a refused installation still shows in
    // the list.
    QString install(const QString &version) override
    {
        calls.append(QStringLiteral("install ") + version);
        return installError;
    }
    void fetchNotes(const UpdateFeedItem &item) override { calls.append(QStringLiteral("notes ") + item.version); }
};

// Version 1.1.0 is offered to controllers running 1.0.0. No release notes are set, which is why
// the expected calls in transitions_data() contain no "notes" entry.
UpdateFeedItem offered()
{
    UpdateFeedItem item;
    item.version = QStringLiteral("1.1.0");
    item.architecture = QStringLiteral("x86_64");
    // Nothing is fetched from here, because the scripted download only writes down the version.
    item.archive = QUrl(QStringLiteral("https://example.org/a.tar.gz"));
    item.length = 1000;
    return item;
}

// How the loopback server misbehaves.
enum class Server { trickles, stalls, strangerSigns, absent };

} // namespace

// Needed to use the type as a column of test data and to read it back with QFETCH.
Q_DECLARE_METATYPE(Server)

class tst_UpdateController : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void packageManagerInstallNeverAsks();
    void readySinceSurvivesInstalling();
    void notesOnlyForTheOfferedVersion();
    void endToEndInstallAndRelaunch();
    void failuresSayWhatToDo_data();
    void failuresSayWhatToDo();
    void aRunningBackgroundCheckAnswersTheUser();
    void downloadFailuresSayWhatToDo_data();
    void downloadFailuresSayWhatToDo();
    void firstCheckDelay_data();
    void firstCheckDelay();
    void lastCheckAndSwitchesAreKept_data();
    void lastCheckAndSwitchesAreKept();
    void switchesOfAPackagedCopyChangeNothing();
};

void tst_UpdateController::transitions_data()
{
    using Stage = UpdateController::Stage;
    QTest::addColumn<bool>("downloadsByItself");
    // The names of the steps are carried out in order by transitions(). Those such as "check" and
    // "install" are requests to the controller, and those such as "found" and "ready" are signals
    // from the updater.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QStringList>("calls");
    // Holds the title of the last notice, or an empty string when no notice may appear.
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("quits");

    // Lets a row write its lists as text: "check,found" becomes two steps. Empty parts are
    // skipped, so "" gives an empty list and not a list with one empty string, which would fail
    // both as a step and as an expected call.
    const auto row = [](const char *name, bool byItself, const QString &steps, Stage stage, qint64 received,
                         const QString &calls, const QString &notice, int windows, int announced, int quits) {
        QTest::newRow(name) << byItself << steps.split(u',', Qt::SkipEmptyParts) << stage << received
                            << calls.split(u',', Qt::SkipEmptyParts) << notice << windows << announced << quits;
    };
    row("user check, nothing new", true, "check,notFound", Stage::idle, 0, "check", "You're up to date", 0, 0, 0);
    // The same ending as in the row above, but nobody asked, so there is no notice.
    row("background check, nothing new", true, "notFound", Stage::idle, 0, "", "", 0, 0, 0);
    row("user check fails", true, "check,failed", Stage::idle, 0, "check", "Couldn't check for updates", 0, 0, 0);
    row("user check finds one", true, "check,found", Stage::downloading, 0, "check,download 1.1.0", "", 1, 0, 0);
    // The progress step reports 400 of 1000 bytes, and the controller's state must show the 400.
    row("download moves the bar", true, "check,found,progress", Stage::downloading, 400, "check,download 1.1.0", "", 1,
        0, 0);
    // Unpacking raises the 400 received bytes to the full 1000, so the bar stands at its end while
    // the archive is unpacked.
    row("unpacking fills the bar", true, "check,found,progress,unpacking", Stage::downloading, 1000,
        "check,download 1.1.0", "", 1, 0, 0);
    row("downloaded and ready", true, "check,found,ready", Stage::ready, 0, "check,download 1.1.0", "", 1, 0, 0);
    row("install and relaunch", true, "check,found,ready,install", Stage::installing, 0,
        "check,download 1.1.0,install 1.1.0", "", 1, 0, 1);
    // The quit callback declines, so the user can press install again. The second press asks to
    // quit once more, giving 2 quits, but must not hand the update to the updater twice.
    row("retry the quit", true, "check,found,ready,install,install", Stage::installing, 0,
        "check,download 1.1.0,install 1.1.0", "", 1, 0, 2);
    row("download fails", true, "check,found,failed", Stage::idle, 0, "check,download 1.1.0",
        "Couldn't download the update", 1, 0, 0);
    // While a download runs, a new check only asks for the window again, so windows is 2 and no
    // second "check" is recorded.
    row("a second check shows the window", true, "check,found,check", Stage::downloading, 0, "check,download 1.1.0", "",
        2, 0, 0);
    row("cancel the download", true, "check,found,cancel", Stage::idle, 0, "check,download 1.1.0,cancel", "", 1, 0, 0);
    row("install while downloading does nothing", true, "check,found,install", Stage::downloading, 0,
        "check,download 1.1.0", "", 1, 0, 0);
    // With automatic downloads off, a background find is announced and then waits: no download and
    // no window.
    row("found in the background", false, "found", Stage::available, 0, "", "", 0, 1, 0);
    row("background find installed on request", false, "found,install", Stage::downloading, 0, "download 1.1.0", "", 0,
        1, 0);
    // The user's request is remembered through the download. When the update is ready it is
    // installed without another step.
    row("requested install goes on by itself", false, "found,install,ready", Stage::installing, 0,
        "download 1.1.0,install 1.1.0", "", 0, 1, 1);
    // Putting it off neither discards the update nor announces it again.
    row("later leaves a found update available", false, "found,later", Stage::available, 0, "", "", 0, 1, 0);
    // The download has begun, yet the stage reads idle and nothing is announced, so the user sees
    // no sign of it before it is ready.
    row("quiet download stays unseen", true, "found", Stage::idle, 0, "download 1.1.0", "", 0, 0, 0);
    row("quiet download becomes ready", true, "found,ready", Stage::ready, 0, "download 1.1.0", "", 0, 1, 0);
    // The user has not heard of this download, so its failure must not produce a notice either.
    row("quiet download fails silently", true, "found,failed", Stage::idle, 0, "download 1.1.0", "", 0, 0, 0);
    // A refusal ends in the same notice as a failed download. The quit count stays at 0, because
    // the program must not quit for an update that was not put in place.
    row("a refused install fails", true, "check,found,ready,installFails", Stage::idle, 0,
        "check,download 1.1.0,install 1.1.0", "Couldn't download the update", 1, 0, 0);
}

void tst_UpdateController::transitions()
{
    QFETCH(bool, downloadsByItself);
    QFETCH(QStringList, steps);
    QFETCH(UpdateController::Stage, stage);
    QFETCH(qint64, received);
    QFETCH(QStringList, calls);
    QFETCH(QString, notice);
    QFETCH(int, windows);
    QFETCH(int, announced);
    QFETCH(int, quits);

    auto owned = std::make_unique<ScriptedUpdater>();
    ScriptedUpdater *updater = owned.get();
    SelfUpdateController controller(std::move(owned), QStringLiteral("1.0.0"));
    controller.setAutomaticallyDownloads(downloadsByItself);
    int quitCount = 0;
    // Counts the requests and answers false, as if the program had declined to quit, so the steps
    // can go on after an installation.
    controller.setQuit([&quitCount] {
        ++quitCount;
        return false;
    });
    QSignalSpy notices(&controller, &SelfUpdateController::noticeRequested);
    QSignalSpy window(&controller, &SelfUpdateController::windowRequested);
    QSignalSpy background(&controller, &SelfUpdateController::foundInBackground);

    // Each step acts at once, since the scripted updater answers no call by itself. A name that is
    // not known fails the test, so a misspelt step cannot pass unnoticed.
    for (const QString &step : steps) {
        if (step == u"check")
            controller.checkForUpdates();
        else if (step == u"found")
            emit updater->found(offered());
        else if (step == u"notFound")
            emit updater->notFound();
        else if (step == u"failed")
            emit updater->failed(QStringLiteral("refused\x1b[31m"));
        else if (step == u"progress")
            emit updater->progress(400, 1000);
        else if (step == u"unpacking")
            emit updater->unpacking();
        else if (step == u"ready")
            emit updater->ready(offered());
        else if (step == u"install")
            controller.installNow();
        else if (step == u"installFails") {
            // The error is set before the call because install() returns it straight away.
            updater->installError = QStringLiteral("1.1.0 is not newer");
            controller.installNow();
        } else if (step == u"later")
            controller.later();
        else if (step == u"cancel")
            controller.cancelDownload();
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(controller.state().stage, stage);
    QCOMPARE(controller.state().received, received);
    QCOMPARE(updater->calls, calls);
    // Earlier notices are ignored and only the last one is compared. The spy keeps each emission
    // as a list of arguments, and the notice is the first of them.
    QCOMPARE(notices.isEmpty() ? QString() : notices.last().first().value<UpdateNotice>().title, notice);
    QCOMPARE(window.size(), windows);
    QCOMPARE(background.size(), announced);
    QCOMPARE(quitCount, quits);
}

void tst_UpdateController::firstCheckDelay_data()
{
    QTest::addColumn<qint64>("secondsSinceLast"); // -1: never checked
    QTest::addColumn<qint64>("delaySeconds");
    QTest::newRow("never checked") << qint64(-1) << qint64(60);
    // A day is 24 hours between checks; 2 have passed, so 22 remain.
    QTest::newRow("two hours ago") << qint64(2 * 3600) << qint64(22 * 3600);
    // Only 30 seconds are left of the day, but the delay does not go below the minute after
    // launch, so the result is 60.
    QTest::newRow("a day less half a minute ago") << qint64(24 * 3600 - 30) << qint64(60);
    // The check is overdue by a day, and it still waits for the minute after launch.
    QTest::newRow("two days ago") << qint64(48 * 3600) << qint64(60);
    QTest::newRow("just now") << qint64(0) << qint64(24 * 3600);
    // The last check seems to lie an hour ahead, which would give 25 hours by plain subtraction.
    // The delay is limited to one day.
    QTest::newRow("in the future: the clock was set back") << qint64(-3600) << qint64(24 * 3600);
}

// A start checks a minute after launch only when a day has passed since the last check.
void tst_UpdateController::firstCheckDelay()
{
    QFETCH(qint64, secondsSinceLast);
    QFETCH(qint64, delaySeconds);
    // A fixed moment in UTC keeps the calculation free of the real clock and of changes to summer
    // time.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    QDateTime last;
    // For -1 the date stays invalid, which is how the controller is told that there was no check.
    // The other values are subtracted, so -3600 gives a time one hour after now.
    if (secondsSinceLast != -1)
        last = now.addSecs(-secondsSinceLast);
    QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(SelfUpdateController::firstCheckDelay(last, now)).count(),
        delaySeconds);
}

void tst_UpdateController::lastCheckAndSwitchesAreKept_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("failed");
    QTest::newRow("background check, nothing new") << "notFound" << false;
    QTest::newRow("background check fails") << "failed" << true;
    QTest::newRow("background check finds one") << "found" << false;
}

// The last check, how it ended and the two switches outlive the program; a background check tells
// the observers when it ends, and checks switched off are not scheduled.
void tst_UpdateController::lastCheckAndSwitchesAreKept()
{
    QFETCH(QString, ending);
    QFETCH(bool, failed);
    IsolatedEnvironment isolation;
    const QString path = isolation.configHome() + QStringLiteral("/preferences.json");
    {
        // The inner block ends the first controller and its store before the file is opened again
        // below, as the end of the program would.
        PreferencesStore preferences(path);
        auto owned = std::make_unique<ScriptedUpdater>();
        ScriptedUpdater *updater = owned.get();
        SelfUpdateController controller(std::move(owned), QStringLiteral("1.0.0"));
        controller.keepIn(preferences);
        // With nothing stored yet, both switches are on and there is no last check.
        QVERIFY(controller.automaticallyChecks());
        QVERIFY(controller.automaticallyDownloads());
        QVERIFY(!controller.lastCheck().isValid());
        int observed = 0;
        QObject context;
        controller.observe(&context, [&observed] { ++observed; });
        controller.start();
        QVERIFY(controller.checkScheduled());

        // The check the schedule makes, ended by the updater.
        controller.checkForUpdates();
        // Drops the user's request, so that the signal emitted below ends the check as one made in
        // the background. The counter is then cleared to leave out the notifications caused up to
        // here.
        controller.reset();
        observed = 0;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QVERIFY(updater->calls.contains(QStringLiteral("check")));
        if (ending == u"notFound")
            emit updater->notFound();
        else if (ending == u"failed")
            emit updater->failed(QStringLiteral("no route"), UpdateFailure::connection);
        else
            emit updater->found(offered());
        // At least one notification is required. Their exact number is left open, as a find may
        // change more than one thing.
        QVERIFY(observed >= 1);
        // The second of tolerance allows for a recorded time that is less precise than the clock.
        QVERIFY(controller.lastCheck() >= before.addSecs(-1));
        QCOMPARE(controller.lastCheckFailed(), failed);

        observed = 0;
        controller.setAutomaticallyDownloads(false);
        // Each switch notifies exactly once. The counter is not cleared in between, so it reads 1
        // and then 2.
        QCOMPARE(observed, 1);
        controller.setAutomaticallyChecks(false);
        QCOMPARE(observed, 2);
        // Switching the checks off removes the check already scheduled, without a new start().
        QVERIFY(!controller.checkScheduled());
    }
    // A new store on the same path can know the earlier values only from the file.
    PreferencesStore preferences(path);
    SelfUpdateController again(std::make_unique<ScriptedUpdater>(), QStringLiteral("1.0.0"));
    again.keepIn(preferences);
    QVERIFY(again.lastCheck().isValid());
    // Shows that the time read back is the recent one, with a minute of room for a slow run.
    QVERIFY(again.lastCheck().secsTo(QDateTime::currentDateTimeUtc()) < 60);
    QCOMPARE(again.lastCheckFailed(), failed);
    QVERIFY(!again.automaticallyChecks());
    QVERIFY(!again.automaticallyDownloads());
    again.start();
    // The stored switch must hold from the start: start() alone may not schedule a check while it
    // is off.
    QVERIFY(!again.checkScheduled());
    // Switched on again, the next check is due a day after the last one.
    again.setAutomaticallyChecks(true);
    QVERIFY(again.checkScheduled());
}

// Without an updater the switches read on and no click changes them or stores anything.
void tst_UpdateController::switchesOfAPackagedCopyChangeNothing()
{
    IsolatedEnvironment isolation;
    PreferencesStore preferences(isolation.configHome() + QStringLiteral("/preferences.json"));
    // A null updater is a valid argument and marks a copy that something else keeps up to date.
    SelfUpdateController controller(nullptr, QStringLiteral("1.0.0"));
    controller.keepIn(preferences);
    controller.setAutomaticallyChecks(false);
    controller.setAutomaticallyDownloads(false);
    QVERIFY(controller.automaticallyChecks());
    QVERIFY(controller.automaticallyDownloads());
    // The stored value is checked as well as the switch, since a saved "off" would take effect if
    // the same preferences were later used by a copy that updates itself.
    QVERIFY(!preferences.value(QStringLiteral("UpdateAutomaticallyChecks")).isValid());
}

void tst_UpdateController::packageManagerInstallNeverAsks()
{
    SelfUpdateController controller(nullptr, QStringLiteral("1.0.0"));
    QVERIFY(!controller.updatesItself());
    QSignalSpy notices(&controller, &SelfUpdateController::noticeRequested);
    // start() and the user's check together may give only one notice, so the start itself has to
    // stay silent.
    controller.start();
    controller.checkForUpdates();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(
        notices.first().first().value<UpdateNotice>().title, QStringLiteral("Updates come from your package manager"));
    // The same words as the About pane's.
    QCOMPARE(notices.first().first().value<UpdateNotice>().message,
        QStringLiteral("This copy of Lumatrope is updated with the rest of your system, by its package manager."));
    // The request is answered with words alone and leaves no check running.
    QCOMPARE(controller.state().stage, UpdateController::Stage::idle);
}

void tst_UpdateController::readySinceSurvivesInstalling()
{
    auto owned = std::make_unique<ScriptedUpdater>();
    ScriptedUpdater *updater = owned.get();
    SelfUpdateController controller(std::move(owned), QStringLiteral("1.0.0"));
    controller.setQuit([] { return false; });
    controller.checkForUpdates();
    emit updater->found(offered());
    // A find starts the download here, and a running download has no time of readiness yet.
    QVERIFY(!controller.readySince().isValid());
    emit updater->ready(offered());
    const QDateTime since = controller.readySince();
    QVERIFY(since.isValid());
    controller.installNow();
    QCOMPARE(controller.state().stage, UpdateController::Stage::installing);
    // Installing must keep the time and not set it anew, because the wait before a quiet
    // installation is counted from it.
    QCOMPARE(controller.readySince(), since);
    controller.reset();
    // A reset forgets the update, and the time goes with it.
    QVERIFY(!controller.readySince().isValid());
}

void tst_UpdateController::notesOnlyForTheOfferedVersion()
{
    auto owned = std::make_unique<ScriptedUpdater>();
    ScriptedUpdater *updater = owned.get();
    SelfUpdateController controller(std::move(owned), QStringLiteral("1.0.0"));
    UpdateFeedItem item = offered();
    // The address of the notes is what makes the controller ask for them. Without it, as in
    // offered(), no "notes" call is made.
    item.releaseNotes = QUrl(QStringLiteral("https://example.org/notes.json"));
    controller.checkForUpdates();
    emit updater->found(item);
    QVERIFY(updater->calls.contains(QStringLiteral("notes 1.1.0")));
    // The signal will name 1.1.0 while the text inside names 1.2.0, so accepting it would mean
    // trusting the label over the content.
    const QByteArray other = R"({"version":"1.2.0","date":"2026-12-01","new":[],"fixed":[]})";
    const QByteArray right
        = R"({"version":"1.1.0","date":"2026-12-01","new":[{"title":"<b>Bold</b>","detail":"d"}],"fixed":[]})";
    emit updater->notesFetched(QStringLiteral("1.1.0"), other);
    QVERIFY(!controller.notes());
    // Text that cannot be parsed leaves the notes empty, and the later valid answer must still be
    // accepted.
    emit updater->notesFetched(QStringLiteral("1.1.0"), "not json");
    QVERIFY(!controller.notes());
    emit updater->notesFetched(QStringLiteral("1.1.0"), right);
    QVERIFY(controller.notes());
    // One entry in the "new" list gives a count of 1; the markup in its title does not make the
    // notes invalid.
    QCOMPARE(controller.notes()->newFeatureCount, 1);
}

// The real stack on a loopback HTTPS server: the update is found, downloaded, unpacked and made
// current; the program quits through its normal path and the new version starts as its successor.
void tst_UpdateController::endToEndInstallAndRelaunch()
{
    // Declared first so that it is removed last, after the controller and the server that work
    // inside it.
    QTemporaryDir folder;
    UpdateTestServer server(folder.path());
    QVERIFY2(server.isReady(), qPrintable(server.failure()));
    const UpdateTestKit::KeyPair key = UpdateTestKit::makeKeyPair(folder.path(), QStringLiteral("release"));

    const QString root = folder.filePath(QStringLiteral("install"));
    QVERIFY(UpdateTestKit::makeInstallRoot(root));
    const QByteArray archive = UpdateTestKit::tarGz(UpdateTestKit::releaseMembers(QStringLiteral("1.1.0")));
    // The feed is published with the private half of the key whose public half goes into the
    // settings below, so the signature must match.
    UpdateTestKit::publishRelease(server, key, QStringLiteral("1.1.0"), archive);

    UpdaterSettings settings;
    settings.feed = server.url(QStringLiteral("/appcast.xml"));
    settings.publicKey = key.publicKey;
    // The test server's certificate authority is passed in here, as HTTPS would otherwise fail for
    // a certificate that the system does not know.
    settings.authorities = server.authorities();
    settings.root = root;
    settings.runningVersion = QStringLiteral("1.0.0");
    settings.architecture = QStringLiteral("x86_64");
    SelfUpdateController controller(std::make_unique<Updater>(settings), QStringLiteral("1.0.0"));
    bool quitAsked = false;
    // The callback agrees to quit but only notes the request, so the test process goes on and can
    // play the rest of the shutdown itself.
    controller.setQuit([&quitAsked] {
        quitAsked = true;
        return true;
    });

    controller.checkForUpdates();
    // Checking, downloading, checking the signature and unpacking all happen through the event
    // loop, hence the long limit.
    QTRY_COMPARE_WITH_TIMEOUT(controller.state().stage, UpdateController::Stage::ready, 30000);
    // A ready update is not yet in use: the link still names 1.0.0 until the installation is asked
    // for.
    QCOMPARE(QFile::symLinkTarget(root + QStringLiteral("/current")), root + QStringLiteral("/versions/1.0.0"));
    controller.installNow();
    QCOMPARE(controller.state().stage, UpdateController::Stage::installing);
    QVERIFY(quitAsked);
    // By the time installNow() returns, the link has moved to the new version, before the program
    // has quit.
    QCOMPARE(QFile::symLinkTarget(root + QStringLiteral("/current")), root + QStringLiteral("/versions/1.1.0"));

    const QString record = folder.filePath(QStringLiteral("record.txt"));
    // The successor inherits this variable and writes its report to the named file. It is set just
    // before programWillQuit() starts the new program and removed at once, so later tests do not
    // see it.
    qputenv("LUMATROPE_TEST_RECORD", QFile::encodeName(record));
    controller.programWillQuit();
    qunsetenv("LUMATROPE_TEST_RECORD");
    // The new process writes in its own time, so the size is polled through a fresh QFile. While
    // the file does not exist the size is 0.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(record).size() > 0, 10000);
    QFile lines(record);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    const QByteArray recorded = lines.readAll();
    QVERIFY2(recorded.contains("version 1.1.0"), recorded.constData());
    // The successor knows whom to wait for before it takes the single instance.
    QVERIFY2(
        recorded.contains("after " + QByteArray::number(QCoreApplication::applicationPid())), recorded.constData());
}

void tst_UpdateController::failuresSayWhatToDo_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offersRetry");
    QTest::newRow("trickling feed") << Server::trickles << "The update server didn't answer in time. Try again later."
                                    << true;
    QTest::newRow("stalled feed") << Server::stalls << "The update server didn't answer in time. Try again later."
                                  << true;
    // Asking again would bring the same signature, so this is the one row without the offer to
    // retry.
    QTest::newRow("signed by another key")
        << Server::strangerSigns << "The update isn't signed by Lumatrope, so it was not installed." << false;
    QTest::newRow("no server") << Server::absent << "Check your connection, then try again." << true;
}

// The real stack against a loopback server that misbehaves: the user's check always ends, with a
// notice that says what went wrong, and asking again while it runs is answered.
void tst_UpdateController::failuresSayWhatToDo()
{
    QFETCH(Server, server);
    QFETCH(QString, message);
    QFETCH(bool, offersRetry);
    QTemporaryDir folder;
    UpdateTestServer feed(folder.path());
    QVERIFY2(feed.isReady(), qPrintable(feed.failure()));
    const UpdateTestKit::KeyPair key = UpdateTestKit::makeKeyPair(folder.path(), QStringLiteral("release"));
    const UpdateTestKit::KeyPair stranger = UpdateTestKit::makeKeyPair(folder.path(), QStringLiteral("stranger"));
    const QString root = folder.filePath(QStringLiteral("install"));
    QVERIFY(UpdateTestKit::makeInstallRoot(root));
    const QByteArray archive = UpdateTestKit::tarGz(UpdateTestKit::releaseMembers(QStringLiteral("1.1.0")));
    // In the row with the stranger's key the feed is signed by that key, while the settings keep
    // the public half of the right one. Everything else about the release is valid.
    UpdateTestKit::publishRelease(
        feed, server == Server::strangerSigns ? stranger : key, QStringLiteral("1.1.0"), archive);

    UpdaterSettings settings;
    settings.feed = feed.url(QStringLiteral("/appcast.xml"));
    settings.publicKey = key.publicKey;
    settings.authorities = feed.authorities();
    settings.root = root;
    settings.runningVersion = QStringLiteral("1.0.0");
    settings.architecture = QStringLiteral("x86_64");
    // Both limits start at one second to keep the test short. The branches below raise one of them
    // to 20 seconds, so that the other must be the one that ends the check.
    settings.timeoutMs = 1000;
    settings.checkDeadlineMs = 1000;
    if (server == Server::trickles) {
        // Bytes keep arriving from a trickling server, so a limit on silence would not end the
        // check. Here the deadline for the whole check has to, after one second.
        settings.timeoutMs = 20000;
        feed.trickle(QStringLiteral("/appcast.xml"), 100);
    } else if (server == Server::stalls) {
        // A stalled server sends nothing, so the limit on silence must end the check long before
        // the raised deadline.
        settings.checkDeadlineMs = 20000;
        feed.stall(QStringLiteral("/appcast.xml"));
    } else if (server == Server::absent) {
        // The port is read while the server still listens. After close() the address is well
        // formed, but nobody answers there.
        const quint16 port = feed.serverPort();
        feed.close();
        settings.feed.setPort(port);
    }
    SelfUpdateController controller(std::make_unique<Updater>(settings), QStringLiteral("1.0.0"));
    QSignalSpy notices(&controller, &SelfUpdateController::noticeRequested);

    controller.checkForUpdates();
    // The second request falls into the running check. It is answered at once with "Checking for
    // updates", and since that is the only notice so far, the first request gave none.
    controller.checkForUpdates();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().value<UpdateNotice>().title, QStringLiteral("Checking for updates"));
    // The second notice is the end of the one running check. The 20 seconds bound the test, not
    // the check.
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 20000);
    const auto notice = notices.last().first().value<UpdateNotice>();
    QCOMPARE(notice.title, QStringLiteral("Couldn't check for updates"));
    QCOMPARE(notice.message, message);
    // The message and this flag have to agree: wherever the table expects a retry, the text tells
    // the user to try again.
    QCOMPARE(notice.offersRetry, offersRetry);
    QCOMPARE(controller.state().stage, UpdateController::Stage::idle);
    // A failed check is recorded as failed, also when the user asked for it.
    QVERIFY(controller.lastCheckFailed());
}

// A check the program started by itself is still running when the user asks: the user's request
// joins it and hears how it ends, instead of nothing at all.
void tst_UpdateController::aRunningBackgroundCheckAnswersTheUser()
{
    QTemporaryDir folder;
    UpdateTestServer feed(folder.path());
    QVERIFY2(feed.isReady(), qPrintable(feed.failure()));
    const UpdateTestKit::KeyPair key = UpdateTestKit::makeKeyPair(folder.path(), QStringLiteral("release"));
    const QString root = folder.filePath(QStringLiteral("install"));
    QVERIFY(UpdateTestKit::makeInstallRoot(root));
    // The feed is valid but lists no release, so the check ends with nothing found and needs no
    // key to sign it.
    feed.serve(QStringLiteral("/appcast.xml"), { 200, UpdateFeed::write({}), {} });

    UpdaterSettings settings;
    settings.feed = feed.url(QStringLiteral("/appcast.xml"));
    settings.publicKey = key.publicKey;
    settings.authorities = feed.authorities();
    settings.root = root;
    settings.runningVersion = QStringLiteral("1.0.0");
    settings.architecture = QStringLiteral("x86_64");
    auto owned = std::make_unique<Updater>(settings);
    Updater *updater = owned.get();
    SelfUpdateController controller(std::move(owned), QStringLiteral("1.0.0"));
    QSignalSpy notices(&controller, &SelfUpdateController::noticeRequested);

    // Calling the updater directly leaves the controller without any request from the user, which
    // is the situation being tested.
    updater->check(); // as the daily schedule does
    // Makes sure that the check is still running, as otherwise the next call would simply start a
    // new one and prove nothing.
    QVERIFY(updater->busy());
    controller.checkForUpdates();
    QCOMPARE(controller.state().stage, UpdateController::Stage::checking);
    // Unlike a second request by the user, this one gets no "Checking for updates" notice, because
    // for the user it is the first. The stage shows that the check is running.
    QVERIFY(notices.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 20000);
    QCOMPARE(notices.first().first().value<UpdateNotice>().title, QStringLiteral("You're up to date"));
}

void tst_UpdateController::downloadFailuresSayWhatToDo_data()
{
    QTest::addColumn<UpdateFailure>("kind");
    QTest::addColumn<QString>("message");
    // The reason is left out of this text, whereas a failed check with no server tells the user to
    // look at the connection.
    QTest::newRow("connection") << UpdateFailure::connection << "Lumatrope tries again later.";
    QTest::newRow("timeout") << UpdateFailure::timeout
                             << "The update server didn't answer in time. Lumatrope tries again later.";
    // A wrong signature and a refused archive both state that nothing was installed and promise no
    // further attempt.
    QTest::newRow("signature") << UpdateFailure::signature
                               << "The update isn't signed by Lumatrope, so it was not installed.";
    QTest::newRow("refused") << UpdateFailure::refused
                             << "The download didn't match the signed update. Lumatrope tries again later.";
    QTest::newRow("local") << UpdateFailure::local
                           << "Lumatrope couldn't store the update. Free some disk space, then try again.";
    QTest::newRow("insecure") << UpdateFailure::insecure
                              << "The update server sent Lumatrope to an address that isn't secure (not https), so "
                                 "nothing was downloaded.";
    QTest::newRow("archive") << UpdateFailure::archive
                             << "The update's archive holds something Lumatrope won't unpack, so it was not installed.";
}

void tst_UpdateController::downloadFailuresSayWhatToDo()
{
    QFETCH(UpdateFailure, kind);
    QFETCH(QString, message);
    auto owned = std::make_unique<ScriptedUpdater>();
    ScriptedUpdater *updater = owned.get();
    SelfUpdateController controller(std::move(owned), QStringLiteral("1.0.0"));
    QSignalSpy notices(&controller, &SelfUpdateController::noticeRequested);
    controller.checkForUpdates();
    emit updater->found(offered());
    // The failure arrives after the find, while the download runs, so it must be reported as a
    // failed download and not as a failed check.
    emit updater->failed(QStringLiteral("refused"), kind);
    // The find itself gave no notice, so the failure is the first and only one.
    QCOMPARE(notices.size(), 1);
    const auto notice = notices.first().first().value<UpdateNotice>();
    QCOMPARE(notice.title, QStringLiteral("Couldn't download the update"));
    QCOMPARE(notice.message, message);
    // No failed download offers a retry in its notice, not even the kinds for which a failed check
    // would.
    QVERIFY(!notice.offersRetry);
}

QTEST_MAIN(tst_UpdateController)
#include "tst_updatecontroller.moc"
