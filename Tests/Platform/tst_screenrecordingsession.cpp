#include "Platform/Capture/ScreenChangeWatch.h"
#include "Platform/Media/FragmentedMovie.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Recording/ScreenRecordingSession.h"
#include "Platform/StandIns/SteppingGrabber.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/MovieProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>

namespace {

// A screen that changes only when the test says so.
class ToldChanges : public ScreenChangeWatch
{
public:
    std::atomic<bool> changed { false };
    std::atomic<int> asked { 0 };
    QRect lastArea;

    bool changedSince(const QRect &area, bool) override
    {
        lastArea = area;
        return asked.fetch_add(1) == 0 || changed.exchange(false);
    }
};

RecordingOptions optionsAt(int fps)
{
    RecordingOptions options(RecordingSettings(), RecordingFormat::video, nullptr);
    options.fps = fps;
    return options;
}

const ScreenRecordingSession::Target smallArea { QRect(10, 20, 64, 48), QSize(64, 48) };

} // namespace

Q_DECLARE_METATYPE(ScreenRecordingSession::Target)

// The session's own handling of frames, pauses and stops, on a fake screen; the movie is read back
// as a player would.
class ScreenRecordingSessionTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScreenRecordingSession> make(
        std::shared_ptr<SteppingGrabber> grabber, int fps = 30, ScreenRecordingSession::Target target = smallArea)
    {
        auto created = ScreenRecordingSession::create(target, optionsAt(fps), std::move(grabber));
        if (auto *error = std::get_if<RecordingError>(&created)) {
            qWarning() << error->description();
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<ScreenRecordingSession>>(created));
    }

    static RecordingSession::Result stopAndWait(ScreenRecordingSession &session, bool discard = false)
    {
        QSignalSpy finished(&session, &RecordingSession::finished);
        session.stop(discard);
        if (!finished.wait(20000))
            return {};
        return finished.first().first().value<RecordingSession::Result>();
    }

    // Every frame time sits on the grid of the frame rate and follows the one before.
    static void verifyGrid(const MovieProbe &movie, int fps)
    {
        QVERIFY(!movie.videoTimes.isEmpty());
        QCOMPARE(movie.videoTimes.first(), 0.0);
        for (qsizetype i = 0; i < movie.videoTimes.size(); ++i) {
            const double steps = movie.videoTimes[i] * fps;
            QVERIFY2(std::abs(steps - std::round(steps)) < 1e-3, qPrintable(QString::number(movie.videoTimes[i])));
            if (i > 0)
                QVERIFY(movie.videoTimes[i] > movie.videoTimes[i - 1]);
        }
        // The last frame lasts one step.
        QVERIFY(std::abs(movie.videoDuration - (movie.videoTimes.last() + 1.0 / fps)) < 1e-3);
    }

    static double largestStep(const MovieProbe &movie)
    {
        double step = 0;
        for (qsizetype i = 1; i < movie.videoTimes.size(); ++i)
            step = std::max(step, movie.videoTimes[i] - movie.videoTimes[i - 1]);
        return step;
    }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<RecordingSession::Result>(); }

    void recordsFramesOnTheGrid_data()
    {
        QTest::addColumn<ScreenRecordingSession::Target>("target");
        QTest::addColumn<int>("fps");
        QTest::newRow("native size") << smallArea << 30;
        QTest::newRow("scaled down") << ScreenRecordingSession::Target { QRect(0, 0, 64, 48), QSize(32, 24) } << 30;
        QTest::newRow("other rate") << smallArea << 15;
    }
    void recordsFramesOnTheGrid()
    {
        QFETCH(ScreenRecordingSession::Target, target);
        QFETCH(int, fps);
        IsolatedEnvironment env;
        auto grabber = std::make_shared<SteppingGrabber>();
        auto session = make(grabber, fps, target);
        QVERIFY(session);
        QVERIFY(!session->start());
        QTRY_VERIFY_WITH_TIMEOUT(grabber->grabs > 0, 5000);
        QTRY_VERIFY(!session->latestFrames().isEmpty());
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 1000, 5000);
        const auto result = stopAndWait(*session);
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");
        QCOMPARE(result.path, session->outputPath());

        // Private to the user, in the private temporary folder.
        const QFileInfo file(result.path);
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        QVERIFY(file.fileName().startsWith(QLatin1String("Framewright-")));
        QVERIFY(file.absolutePath().contains(QLatin1String("lumatrope-")));

        const MovieProbe movie = MovieProbe::read(result.path);
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.size(), 1);
        QCOMPARE(movie.streams[0].codec, QStringLiteral("h264"));
        QCOMPARE(movie.streams[0].size, target.output);
        verifyGrid(movie, fps);
        QVERIFY2(
            movie.videoDuration > 0.9 && movie.videoDuration < 1.4, qPrintable(QString::number(movie.videoDuration)));
        QVERIFY(movie.videoTimes.size() >= int(0.8 * fps));
        QVERIFY(session->removeOutputFile() == std::nullopt);
        QVERIFY(!QFileInfo::exists(result.path));
        QVERIFY(session->removeOutputFile() == std::nullopt); // gone already: no error
    }

    void holdsTheLastFrameUntilTheStop()
    {
        IsolatedEnvironment env;
        auto grabber = std::make_shared<SteppingGrabber>();
        grabber->remaining = 3;
        auto session = make(grabber);
        QVERIFY(!session->start());
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 800, 5000);
        const auto result = stopAndWait(*session);
        QVERIFY(!result.error);
        const MovieProbe movie = MovieProbe::read(result.path);
        verifyGrid(movie, 30);
        QCOMPARE(movie.videoTimes.size(), 4); // three grabs and the last one again at the stop
        QVERIFY2(movie.videoTimes.last() > 0.7, qPrintable(QString::number(movie.videoTimes.last())));
    }

    void pausesLeaveNoGap()
    {
        IsolatedEnvironment env;
        auto session = make(std::make_shared<SteppingGrabber>());
        QVERIFY(!session->start());
        QTest::qWait(400);
        session->pause();
        QVERIFY(session->isPaused());
        QTest::qWait(700);
        session->resume();
        QVERIFY(!session->isPaused());
        QTest::qWait(400);
        const auto result = stopAndWait(*session);
        QVERIFY(!result.error);
        const MovieProbe movie = MovieProbe::read(result.path);
        verifyGrid(movie, 30);
        QVERIFY2(movie.videoDuration < 1.15, qPrintable(QString::number(movie.videoDuration)));
        QVERIFY2(largestStep(movie) <= 2.5 / 30, qPrintable(QString::number(largestStep(movie))));
    }

    void aPauseBeforeTheFirstFrameHolds()
    {
        IsolatedEnvironment env;
        auto grabber = std::make_shared<SteppingGrabber>();
        grabber->open = false;
        auto session = make(grabber);
        QVERIFY(!session->start());
        session->pause();
        grabber->open = true;
        QTest::qWait(600); // frames arrive, but the take is paused
        QVERIFY(session->isPaused());
        session->resume();
        QTest::qWait(500);
        const auto result = stopAndWait(*session);
        QVERIFY(!result.error);
        const MovieProbe movie = MovieProbe::read(result.path);
        verifyGrid(movie, 30);
        QVERIFY2(movie.videoDuration < 0.8, qPrintable(QString::number(movie.videoDuration)));
    }

    // Grabs made under a pause asked for before the first frame are not the movie's start: the first
    // grab after the resume is time zero, and the movie runs on from it frame after frame. At two
    // frames a second the resume comes just after a grab, so the next one is most of a frame away.
    void aPauseBeforeTheFirstFrameLeavesNoHole()
    {
        IsolatedEnvironment env;
        const int fps = 2;
        auto grabber = std::make_shared<SteppingGrabber>();
        grabber->open = false;
        auto session = make(grabber, fps);
        QVERIFY(session);
        QSignalSpy began(session.get(), &RecordingSession::began);
        QVERIFY(!session->start());
        session->pause();
        grabber->open = true;
        QTRY_VERIFY_WITH_TIMEOUT(grabber->grabs >= 2, 5000);
        const int grabbed = grabber->grabs;
        QVERIFY(QTest::qWaitFor([&] { return grabber->grabs > grabbed; }, 5000));
        session->resume();
        QCOMPARE(began.size(), 0); // nothing is in the movie yet
        QTRY_COMPARE_WITH_TIMEOUT(began.size(), 1, 5000);
        QVERIFY(QTest::qWaitFor([&] { return grabber->grabs >= grabbed + 5; }, 10000));
        const auto result = stopAndWait(*session);
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");
        QCOMPARE(began.size(), 1);
        const MovieProbe movie = MovieProbe::read(result.path);
        verifyGrid(movie, fps);
        QVERIFY(movie.videoTimes.size() >= 3);
        QCOMPARE(movie.videoTimes.at(1), 1.0 / fps);
        QVERIFY2(largestStep(movie) < 1.5 / fps, qPrintable(QString::number(largestStep(movie))));
    }

    void stoppingWhilePausedEndsWhereThePauseBegan()
    {
        IsolatedEnvironment env;
        auto session = make(std::make_shared<SteppingGrabber>());
        QVERIFY(!session->start());
        QTest::qWait(500);
        session->pause();
        QTest::qWait(700);
        const auto result = stopAndWait(*session);
        QVERIFY(!result.error);
        const MovieProbe movie = MovieProbe::read(result.path);
        QVERIFY2(
            movie.videoDuration > 0.35 && movie.videoDuration < 0.8, qPrintable(QString::number(movie.videoDuration)));
    }

    void noFramesLeavesNoFile_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("grabs fail") << true;
        QTest::newRow("never started") << false;
    }
    void noFramesLeavesNoFile()
    {
        QFETCH(bool, started);
        IsolatedEnvironment env;
        auto grabber = std::make_shared<SteppingGrabber>();
        grabber->remaining = 0;
        auto session = make(grabber);
        if (started) {
            QVERIFY(!session->start());
            QTRY_VERIFY(grabber->remaining < -2);
        }
        const auto result = stopAndWait(*session);
        QVERIFY(result.error);
        QCOMPARE(result.error->kind(), RecordingError::Kind::noFrames);
        QCOMPARE(result.error->description(), QStringLiteral("No video frames were captured."));
        QVERIFY(!QFileInfo::exists(session->outputPath()));
    }

    void discardRemovesTheMovie()
    {
        IsolatedEnvironment env;
        auto session = make(std::make_shared<SteppingGrabber>());
        QVERIFY(!session->start());
        QTest::qWait(300);
        const auto result = stopAndWait(*session, true);
        QVERIFY(result.discarded);
        QVERIFY(!result.error);
        QCOMPARE(result.path, session->outputPath());
        QVERIFY(!QFileInfo::exists(result.path));
    }

    void aWriterFailingAtTheEndKeepsWhatItWrote()
    {
        IsolatedEnvironment env;
        auto grabber = std::make_shared<SteppingGrabber>();
        auto session = make(grabber);
        QVERIFY(session);
        QVERIFY(!session->start());
        // Every grab is a new picture: well over a second of frames, more than one whole fragment.
        QTRY_VERIFY_WITH_TIMEOUT(grabber->grabs > 75, 20000);
        MovieWriter::setBeforeTrailerHookForTesting([] { return false; });
        const auto result = stopAndWait(*session);
        MovieWriter::setBeforeTrailerHookForTesting({});
        QVERIFY(result.error);
        QCOMPARE(result.error->kind(), RecordingError::Kind::writerFailed);
        QCOMPARE(result.path, session->outputPath());
        QVERIFY2(result.error->description().contains(result.path), qPrintable(result.error->description()));
        // The fragments written before the failure play.
        QVERIFY(QFileInfo::exists(result.path));
        const MovieProbe movie = MovieProbe::read(result.path);
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QVERIFY2(movie.videoDuration >= 0.9, qPrintable(QString::number(movie.videoDuration)));
        // Nor does the session take it away as it goes.
        session.reset();
        QVERIFY(QFileInfo::exists(result.path));
    }

    // A disk that fills up in the middle of a take: the take ends within a fragment of it, says so at
    // once rather than at the user's stop, and keeps the fragments that were whole before.
    void aFullDiskEndsTheTakeAtOnceAndKeepsWhatItWrote()
    {
        IsolatedEnvironment env;
        auto grabber = std::make_shared<SteppingGrabber>();
        auto session = make(grabber);
        QVERIFY(session);
        QSignalSpy failed(session.get(), &RecordingSession::writingFailed);
        QVERIFY(!session->start());
        const auto playable = [&session] {
            QFile file(session->outputPath());
            return file.open(QIODevice::ReadOnly) ? FragmentedMovie::playableLength(file) : 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(playable() > 0, 20000);
        const qint64 full = QFileInfo(session->outputPath()).size();
        MovieWriter::setOutputLimitForTesting(full);
        const auto unlimited = qScopeGuard([] { MovieWriter::setOutputLimitForTesting(-1); });
        QElapsedTimer since;
        since.start();
        // Fragments close at least every second; the next one no longer fits.
        QVERIFY(failed.wait(5000));
        QVERIFY2(since.elapsed() < 2500, qPrintable(QString::number(since.elapsed())));
        // Nothing more is grabbed for a movie that cannot grow.
        const int grabs = grabber->grabs.load();
        QTest::qWait(300);
        QVERIFY(grabber->grabs.load() <= grabs + 1);
        const auto result = stopAndWait(*session);
        QVERIFY(result.error);
        QCOMPARE(result.error->kind(), RecordingError::Kind::writerFailed);
        QVERIFY2(result.error->description().contains(QStringLiteral("No space left on device")),
            qPrintable(result.error->description()));
        QVERIFY2(result.error->description().contains(result.path), qPrintable(result.error->description()));
        QCOMPARE(QFileInfo(result.path).size(), full);
        const MovieProbe movie = MovieProbe::read(result.path);
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QVERIFY2(movie.videoDuration >= 0.9, qPrintable(QString::number(movie.videoDuration)));
        session.reset();
        QVERIFY(QFileInfo::exists(result.path));
    }

    void discardAfterFailedStartLeavesNothing()
    {
        IsolatedEnvironment env;
        auto session = make(std::make_shared<SteppingGrabber>());
        QVERIFY(!session->start());
        QTest::qWait(200);
        session->discardAfterFailedStart();
        QVERIFY(!QFileInfo::exists(session->outputPath()));
    }

    void anUnchangedAreaIsNotGrabbedAgain()
    {
        IsolatedEnvironment env;
        auto grabber = std::make_shared<SteppingGrabber>();
        auto watch = std::make_unique<ToldChanges>();
        ToldChanges *changes = watch.get();
        auto created = ScreenRecordingSession::create(smallArea, optionsAt(30), grabber, std::move(watch));
        auto *session = std::get_if<std::unique_ptr<ScreenRecordingSession>>(&created);
        QVERIFY(session);
        QVERIFY(!(*session)->start());
        QTRY_VERIFY_WITH_TIMEOUT(changes->asked >= 10, 5000);
        QCOMPARE(grabber->grabs.load(), 1);
        QCOMPARE(changes->lastArea, smallArea.pixels);
        changes->changed = true;
        QTRY_COMPARE_WITH_TIMEOUT(grabber->grabs.load(), 2, 5000);
        const int askedBefore = changes->asked;
        QTRY_VERIFY_WITH_TIMEOUT(changes->asked >= askedBefore + 10, 5000);
        const auto result = stopAndWait(**session);
        QVERIFY(!result.error);
        QCOMPARE(grabber->grabs.load(), 2);
        // The movie still has a frame on every step: skipped grabs repeat the picture, not the timing.
        const MovieProbe movie = MovieProbe::read(result.path);
        verifyGrid(movie, 30);
        QVERIFY2(movie.videoTimes.size() >= 15, qPrintable(QString::number(movie.videoTimes.size())));
    }

    void aZeroFrameRateRecordsOneFrameASecond()
    {
        IsolatedEnvironment env;
        auto session = make(std::make_shared<SteppingGrabber>(), 0);
        QVERIFY(!session->start());
        QTest::qWait(1300);
        const auto result = stopAndWait(*session);
        QVERIFY(!result.error);
        const MovieProbe movie = MovieProbe::read(result.path);
        verifyGrid(movie, 1);
        QCOMPARE(movie.videoTimes.size(), 2);
    }
};

QTEST_MAIN(ScreenRecordingSessionTest)
#include "tst_screenrecordingsession.moc"
