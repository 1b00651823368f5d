#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"
#include "FramewrightSearch/Runner/LocalSearchProcess.h"
#include "FramewrightSearch/Runner/ProcessGroup.h"
#include "FramewrightSearch/Runner/RecognitionTurns.h"
#include "StandInProgram.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
// Results travel as QVariants through QSignalSpy and the test columns, which needs both types
// known to the meta-type system.
Q_DECLARE_METATYPE(RecognitionRequest::SearchResult)
Q_DECLARE_METATYPE(SearchFailure)

namespace {

// A picture with something in it, so that no pre-test refuses it; its width tells runs apart.
QImage picture(int width = 200)
{
    // The pixel at x = 10, y = 20 becomes red 10, green 40, blue 30, so neighbouring pixels differ
    // in both directions.
    QImage image(width, 100, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, (y * 2) % 256, (x + y) % 256));
    return image;
}

// Gives bare folder names, not paths; the list is empty when no run has left a folder behind.
QStringList workFolders(const QString &parent)
{
    return QDir(parent).entryList({ QStringLiteral("lumatrope-search-*") }, QDir::Dirs | QDir::NoDotAndDotDot);
}

struct Harness
{
    StandInProgram standIn;
    QTemporaryDir temporary;
    RecognitionTurns turns;
    std::unique_ptr<LocalScreenshotRecognizer> recognizer;

    explicit Harness(std::chrono::milliseconds timeout = 10s)
    {
        RecognizerSetup setup;
        setup.program = standIn.program();
        setup.runtimeFolder = standIn.folder();
        setup.temporaryFolder = temporary.path();
        setup.turns = &turns;
        setup.timeout = timeout;
        // Together with the 3 s time-out that runEndings passes in, this makes 3.3 s, well inside
        // the 10 s that test waits for a result.
        setup.killDelay = 300ms;
        setup.threads = 3;
        recognizer = std::make_unique<LocalScreenshotRecognizer>(setup);
    }
};

// The host for the quit test: runs the stand-in, which leaves a helper behind, and quits on SIGTERM.
int sigtermPipe[2];

int runHost(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sigtermPipe);
    // A signal handler may call only async-signal-safe functions: write() is one,
    // QCoreApplication::quit() is not. The handler therefore sends one byte, and the notifier
    // turns it into a quit inside the event loop. The lambda can capture nothing, which is why the
    // socket pair is global; it must exist before the handler is installed.
    std::signal(SIGTERM, [](int) { [[maybe_unused]] auto n = ::write(sigtermPipe[0], "t", 1); });
    QSocketNotifier notifier(sigtermPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    // Declared before the run, so that the folder is destroyed after it.
    QTemporaryDir work;
    LocalSearchProcess::Request request;
    request.program = QString::fromLocal8Bit(argv[2]);
    request.workFolder = work.path();
    request.exitGrace = 10min; // the helper outlives the program until we quit
    LocalSearchProcess run(request);
    run.start();
    // A quit makes exec() return; the run is then destroyed first, while its work folder and the
    // application still exist.
    return app.exec();
}

} // namespace

// Qt Test calls runEndings once for each row that runEndings_data adds; the other slots run once.
class RecognitionRunsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<RecognitionRequest::SearchResult>(); }

    void runEndings_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        // The time counts from the moment the program is seen running, not from the request.
        QTest::addColumn<int>("cancelAfter"); // milliseconds, or -1
        QTest::addColumn<QString>("query"); // the expected words, or empty for a failure
        QTest::addColumn<SearchFailure>("failure");

        const QString answer = QStringLiteral("{\"query\":\"red racing bicycle\"}");
        // Fills the failure column of the successful rows; runEndings never compares it there,
        // since their query is not empty.
        const SearchFailure none;
        QTest::newRow("answer") << "answer" << answer << -1 << "red racing bicycle" << none;
        QTest::newRow("answer in surrounding text")
            << "answer" << QStringLiteral("Sure! ") + answer + QStringLiteral(" done") << -1 << "red racing bicycle"
            << none;
        // Exactly the bound is read (and refused by the answer reader, having no braces); one more byte is not.
        QTest::newRow("output at the bound")
            << "bytes"
            << "65536" << -1 << "" << SearchFailure::of(ScreenshotSearchQuery::Invalid::response);
        QTest::newRow("output past the bound")
            << "bytes"
            << "65537" << -1 << "" << SearchFailure::of(LocalSearchError::outputLimit);
        // About 76 times the bound, and still the same failure as for a single byte too many.
        QTest::newRow("flood") << "bytes"
                               << "5000000" << -1 << "" << SearchFailure::of(LocalSearchError::outputLimit);
        // A program that ends without a word is reported as an unusable response, unlike one that
        // exits with status 3, which is an engine failure.
        QTest::newRow("nothing") << "nothing"
                                 << "" << -1 << "" << SearchFailure::of(ScreenshotSearchQuery::Invalid::response);
        QTest::newRow("invalid UTF-8") << "invalid-utf8"
                                       << "" << -1 << "" << SearchFailure::of(LocalSearchError::recognition);
        QTest::newRow("exit status") << "exit"
                                     << "3" << -1 << "" << SearchFailure::of(LocalSearchError::engine);
        QTest::newRow("crash") << "crash"
                               << "" << -1 << "" << SearchFailure::of(LocalSearchError::engine);
        QTest::newRow("time-out") << "sleep"
                                  << "" << -1 << "" << SearchFailure::of(LocalSearchError::timeout);
        QTest::newRow("time-out, SIGTERM ignored") << "ignore-term"
                                                   << "" << -1 << "" << SearchFailure::of(LocalSearchError::timeout);
        QTest::newRow("cancel") << "sleep"
                                << "" << 200 << "" << SearchFailure::cancelled();
        QTest::newRow("cancel, SIGTERM ignored") << "ignore-term"
                                                 << "" << 200 << "" << SearchFailure::cancelled();
        // The answer has to arrive although a helper is still running, and the group check at the
        // end of runEndings shows that the helper is gone too.
        QTest::newRow("helper holds the output") << "grandchild" << answer << -1 << "red racing bicycle" << none;
    }

    // Every way a run ends gives its result, and leaves no process of its group, no work folder and
    // no turn taken.
    void runEndings()
    {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(int, cancelAfter);
        QFETCH(QString, query);
        QFETCH(SearchFailure, failure);

        Harness harness(3s);
        harness.standIn.behave(mode, value);
        RecognitionRequest *request = harness.recognizer->identify(picture(), QStringLiteral("/models"));
        // The spy can be attached only after identify() has returned, so the test relies on the
        // result being announced later, from the event loop.
        QSignalSpy finished(request, &RecognitionRequest::searchFinished);
        // Waiting for the start makes the cancel hit a running program and not a request that has
        // yet to launch one.
        if (cancelAfter >= 0) {
            QTRY_VERIFY_WITH_TIMEOUT(harness.standIn.wasStarted(), 5000);
            QTest::qWait(cancelAfter);
            request->cancel();
        }
        // wait() counts only signals that arrive while it waits, so a result emitted inside
        // cancel() itself would fail here.
        QVERIFY(finished.wait(10000));
        const auto result = finished.first().first().value<RecognitionRequest::SearchResult>();
        if (query.isEmpty()) {
            QVERIFY(std::holds_alternative<SearchFailure>(result));
            QCOMPARE(std::get<SearchFailure>(result), failure);
        } else {
            QVERIFY(std::holds_alternative<ScreenshotSearchQuery>(result));
            QCOMPARE(std::get<ScreenshotSearchQuery>(result).text(), query);
        }
        QVERIFY(harness.standIn.wasStarted());
        // None of these checks retries: the processes, the folder and the turn must already be
        // cleared away when the result is announced.
        QVERIFY(!ProcessGroup::hasLiveMembers(pid_t(harness.standIn.group())));
        QVERIFY(workFolders(harness.temporary.path()).isEmpty());
        QVERIFY(!harness.turns.isTaken());
    }

    // The program gets the work folder as its home, temporary and working folder, the three variables
    // and nothing else, nothing on its input, and leads a group of its own.
    void childSurroundings()
    {
        Harness harness;
        harness.standIn.behave(QStringLiteral("answer"), QStringLiteral("{\"query\":\"blue teapot\"}"));
        // Set in the test's own environment, where a child that simply inherited it would pick it
        // up and show it in its recorded list.
        qputenv("FW_SECRET_OF_THE_TEST", "leak");
        RecognitionRequest *request = harness.recognizer->identify(picture(), QStringLiteral("/models"));
        QSignalSpy finished(request, &RecognitionRequest::searchFinished);
        QVERIFY(finished.wait(10000));
        qunsetenv("FW_SECRET_OF_THE_TEST");

        const QString cwd = QString::fromUtf8(harness.standIn.recorded(QStringLiteral("cwd")));
        // The child records the real path of its folder, while the temporary path may lead through
        // a symbolic link; hence the canonical form.
        QCOMPARE(QFileInfo(cwd).path(), QFileInfo(harness.temporary.path()).canonicalFilePath());
        QVERIFY(QFileInfo(cwd).fileName().startsWith(QLatin1String("lumatrope-search-")));
        QStringList environment = harness.standIn.recordedList(QStringLiteral("environ"));
        environment.sort();
        // The whole sorted list is compared, so one variable too many fails as surely as a missing
        // one.
        QCOMPARE(environment,
            QStringList({ QStringLiteral("HOME=") + cwd, QStringLiteral("PATH=/usr/bin:/bin"),
                QStringLiteral("TMPDIR=") + cwd }));
        QVERIFY(harness.standIn.recorded(QStringLiteral("stdin")).isEmpty());
        // A process leads its group exactly when the group's id equals its own process id.
        QCOMPARE(harness.standIn.group(), harness.standIn.recorded(QStringLiteral("pid")).toLongLong());
        const QImage sent = QImage::fromData(harness.standIn.recorded(QStringLiteral("capture.png")));
        QCOMPARE(sent.size(), QSize(200, 100));
    }

    // Runs never overlap and go in the order they were asked for; a waiting request that is cancelled
    // leaves the queue without disturbing the others.
    void turnsKeepOrder()
    {
        Harness harness;
        harness.standIn.behave(QStringLiteral("slow"), QStringLiteral("{\"query\":\"green lamp\"}"), 150);
        QList<RecognitionRequest *> requests;
        for (int width : { 101, 102, 103, 104 })
            requests << harness.recognizer->identify(picture(width), QStringLiteral("/models"));
        QSignalSpy first(requests[0], &RecognitionRequest::searchFinished);
        QSignalSpy second(requests[1], &RecognitionRequest::searchFinished);
        QSignalSpy third(requests[2], &RecognitionRequest::searchFinished);
        QSignalSpy fourth(requests[3], &RecognitionRequest::searchFinished);
        // One request holds the turn and three wait, so the third is certain to be cancelled while
        // still in the queue.
        QTRY_VERIFY_WITH_TIMEOUT(harness.turns.waitingCount() == 3, 10000);
        requests[2]->cancel();
        QTRY_COMPARE(third.size(), 1);
        QCOMPARE(std::get<SearchFailure>(third.first().first().value<RecognitionRequest::SearchResult>()),
            SearchFailure::cancelled());
        // The fourth result comes last, so by now the first two must have finished, each exactly
        // once.
        QVERIFY(fourth.wait(10000));
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        // Overlapping runs would show two starts in a row, such as start 101, start 102. The
        // missing 103 shows that the cancelled request launched nothing.
        QCOMPARE(QString::fromUtf8(harness.standIn.recorded(QStringLiteral("runs"))),
            QStringLiteral("start 101\nend 101\nstart 102\nend 102\nstart 104\nend 104\n"));
        QVERIFY(!harness.turns.isTaken());
    }

    // A turn handed to a request that was cancelled meanwhile passes on; nothing is launched for it.
    void turnHandOver()
    {
        RecognitionTurns turns;
        QObject a, b, c;
        QStringList granted;
        // The queue is free, so the first taker is granted at once and the later ones wait.
        turns.take(&a, [&] { granted << QStringLiteral("a"); });
        const auto ticketB = turns.take(&b, [&] { granted << QStringLiteral("b"); });
        {
            // Destroyed at the end of the block, while its request is still queued.
            QObject gone;
            turns.take(&gone, [&] { granted << QStringLiteral("gone"); });
        }
        turns.take(&c, [&] { granted << QStringLiteral("c"); });
        turns.leave(ticketB);
        // The entry of the destroyed object still counts: of the three waiting, only b has left.
        QCOMPARE(turns.waitingCount(), 2);
        // Skips the entry whose object is gone and grants c within the same call.
        turns.give();
        QCOMPARE(granted, QStringList({ QStringLiteral("a"), QStringLiteral("c") }));
        QVERIFY(turns.isTaken());
        // Nobody waits any more, so this time the turn becomes free.
        turns.give();
        QVERIFY(!turns.isTaken());
    }

    // Quitting Lumatrope while the program's helper still runs leaves nothing behind.
    void quitStopsTheGroup()
    {
        StandInProgram standIn;
        standIn.behave(QStringLiteral("grandchild"), QStringLiteral("{}"));
        QProcess host;
        host.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--host"), standIn.program() });
        QVERIFY(host.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(standIn.group() > 0, 10000);
        const pid_t group = pid_t(standIn.group());
        QTRY_VERIFY_WITH_TIMEOUT(ProcessGroup::hasLiveMembers(group), 5000);
        QTest::qWait(300); // the program itself has answered and gone; its helper remains
        QVERIFY(ProcessGroup::hasLiveMembers(group));
        ::kill(pid_t(host.processId()), SIGTERM);
        QVERIFY(host.waitForFinished(10000));
        // Without the handler SIGTERM would have killed the host, which QProcess reports as a
        // crash; a normal exit proves that the event loop quit.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY(!ProcessGroup::hasLiveMembers(group));
    }
};

int main(int argc, char **argv)
{
    // Decided before any application object exists, because the host creates its own and a process
    // may have only one. Asking for more than two arguments also guarantees the argv[2] that
    // runHost reads.
    if (argc > 2 && qstrcmp(argv[1], "--host") == 0)
        return runHost(argc, argv);
    QGuiApplication app(argc, argv);
    RecognitionRunsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recognitionruns.moc"
