/*
 * Drives a RecordingTake from its start to its hand-over, with everything around it replaced by
 * fakes. The fixture plays the session source, screen, question, keeping and title reader at once,
 * notes what the take asks and tells, and holds the answers it should get. Each session it makes
 * shares a state object with it, through which a test injects errors and later reads how the
 * session was stopped. Sessions announce their first frame and their end through the event loop,
 * so a test has to wait for the recording or idle state before it checks what follows. Answers
 * that concern the start are set before begin, those that concern the stop before the stop.
 */
#include "Framewright/Recording/RecordingTake.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A camera bubble that only tells when it ends.
class EndingBubble : public LiveCameraBubble
{
public:
    explicit EndingBubble(bool &ended) : m_ended(ended) { }
    // Destruction is the whole message: the flag tells the test whether the take has let go of its
    // bubble.
    ~EndingBubble() override { m_ended = true; }
    QRectF area() const override { return {}; }
    void setArea(const QRectF &) override { }
    void apply(CameraShape, CameraSize, bool) override { }
    void setLevel(int) override { }
    QWidget *window() const override { return nullptr; }

private:
    bool &m_ended;
};

// What a fake session went through; it outlives the session, which the take deletes at its end.
struct SessionState
{
    QString path;
    // Makes start() fail before it writes a file or announces a frame.
    std::optional<RecordingError> startError;
    // Read when stop() is called, so a test may set it while the take is already recording.
    std::optional<RecordingError> stopError;
    bool paused = false;
    bool discardedAfterFailedStart = false;
    // One entry for each call of stop(), holding its discard flag. The length shows how often the
    // session was stopped, the values whether the movie was to be kept.
    QList<bool> stops;
    // The first frame is announced in the turn after the start, unless the test holds it back.
    bool holdBeginning = false;
    QStringList warnings;
    qint64 lostSamples = 0;
};

// A session that writes a small file for its movie and reports its stop in a later turn, as the
// real one does.
class FakeSession : public RecordingSession
{
public:
    // The state is shared with the fixture's list, so it can still be read after the take has
    // deleted the session.
    explicit FakeSession(std::shared_ptr<SessionState> state) : m(std::move(state)) { }

    QString outputPath() const override { return m->path; }
    std::optional<RecordingError> start() override
    {
        if (m->startError)
            return m->startError;
        // The file has to exist, because the hand-over and the export copy it and the tests look
        // for it on disk afterwards.
        QFile file(m->path);
        if (file.open(QIODevice::WriteOnly))
            file.write("movie");
        // The signal is queued, so start() has returned before the take hears of the first frame.
        // With the session as context object, the call is dropped if the session is deleted first.
        if (!m->holdBeginning)
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT began(); }, Qt::QueuedConnection);
        return std::nullopt;
    }
    void pause() override { m->paused = true; }
    void resume() override { m->paused = false; }
    bool isPaused() const override { return m->paused; }
    // The result is filled in at once and copied into the queued call, so later changes to the
    // state do not reach it. A path is reported just for a movie that is kept and had no error:
    // after a failed stop the file may still be there, but the result does not name it.
    void stop(bool discard) override
    {
        m->stops.append(discard);
        Result result;
        result.discarded = discard;
        result.error = m->stopError;
        result.warnings = m->warnings;
        result.lostSamples = m->lostSamples;
        if (discard)
            QFile::remove(m->path);
        else if (!m->stopError)
            result.path = m->path;
        QMetaObject::invokeMethod(
            this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
    }
    // The flag lets a test tell this clean-up from a stop, which a session that never started does
    // not get noted here.
    void discardAfterFailedStart() override
    {
        m->discardedAfterFailedStart = true;
        QFile::remove(m->path);
    }
    std::optional<RecordingError> removeOutputFile() override
    {
        QFile::remove(m->path);
        return std::nullopt;
    }
    QList<TimedFrame> latestFrames() const override { return {}; }

private:
    std::shared_ptr<SessionState> m;
};

// It does no counting of its own: a test ends it by calling finish, with true for a count that ran
// out and false for a cancelled one. The signal goes out directly, so the take has reacted by the
// time finish returns.
class FakeCountdown : public RecordingCountdown
{
public:
    using RecordingCountdown::RecordingCountdown;
    // The count the take asked for, kept for the tests to compare.
    int seconds = 0;
    void start(int count, const QRect &) override { seconds = count; }
    void finish(bool completed) override { Q_EMIT finished(completed); }
};

// Declared ahead because the processing fake refers to the fixture while the fixture's constructor
// builds that fake. For the same reason the bodies of mixdown and makeGIF follow after the
// fixture.
struct Fixture;

// The conversions run on workers, as the real ones do; they read the fixture's wishes.
class FakeProcessing : public RecordingProcessing
{
public:
    // Keeps a reference, not copies, so a test can set mixFailure or gifFails after the fixture is
    // built and the conversion still sees it.
    explicit FakeProcessing(const Fixture &f) : f(f) { }
    std::optional<AudioMixdownError> mixdown(const QString &, int) const override;
    GIFMaker::Result makeGIF(const QString &movie, const RecordingSettings &) const override;

private:
    const Fixture &f;
};

// The take's world, recording what the take asks of it and what it tells.
struct Fixture : RecordingSessionSource, TakeScreen, TakeQuestion, TakeKeeping, MediaTitleReading
{
    QTemporaryDir folder;
    // Sounds, controls, questions, permission windows, saves and reveals in the order they came,
    // as short texts.
    QStringList log;
    // What each take's controls were given to fold out of.
    QList<std::optional<QRect>> folds;
    // Where each question was asked to stand, and the controls last shown.
    QList<TakeQuestionPlace> askedPlaces;
    // Used for its identity alone, to compare with the controls a question was given. The take
    // owns the object.
    QObject *shownControls = nullptr;
    QList<QStringList> alerts;
    QList<QStringList> notices;
    std::function<void()> lastNoticeAction;
    QList<std::shared_ptr<SessionState>> sessions;
    // Refuses the session before there is one, whereas startError lets it be made and then fails
    // its start. The take has something to clean up in the second case alone.
    std::optional<RecordingError> makeError;
    std::optional<RecordingError> startError;
    std::optional<AudioMixdownError> mixFailure;
    bool gifFails = false;
    bool confirm = true;
    // Runs inside ask, before the answer is given, and so plays what the user does while the
    // question is up.
    std::function<void()> duringQuestion;
    bool exportFails = false;
    bool byContent = false;
    // Plain pointers for the tests to finish; the countdowns belong to the parent the take passes.
    QList<FakeCountdown *> countdowns;
    int prepared = 0;
    QStringList exported;
    QList<CaptureFileName> exportNames;
    // Counts the changes in both directions: a plain take that begins and ends makes 2.
    int activeChanges = 0;
    std::optional<CaptureApp> app;
    bool holdBeginning = false;
    // The wall clock the take reads; the real one when unset.
    std::optional<QDateTime> clock;
    // Declared after the state above, so it is destroyed before it: the folder, the log and the
    // lists still exist while the take goes down.
    std::unique_ptr<RecordingTake> take;

    Fixture()
    {
        // The same object is passed for five parts, and each reference converts to the interface
        // that part asks for. The clock function looks at the member on each call, which lets a
        // test move the time during a take.
        take = std::make_unique<RecordingTake>(
            RecordingTake::Parts { *this, *this, *this, std::make_shared<FakeProcessing>(*this), *this, *this,
                [this] { return clock ? *clock : QDateTime::currentDateTime(); } });
        take->setOnActiveChange([this] { ++activeChanges; });
        QObject::connect(take.get(), &RecordingTake::play, take.get(),
            [this](InterfaceSound::Sound sound) { log.append(QStringLiteral("sound %1").arg(int(sound))); });
        QObject::connect(
            take.get(), &RecordingTake::alert, take.get(), [this](const QString &message, const QString &text) {
                alerts.append({ message, text });
            });
        QObject::connect(take.get(), &RecordingTake::permissionNeeded, take.get(),
            [this](PermissionKind) { log.append(QStringLiteral("permission window")); });
        QObject::connect(take.get(), &RecordingTake::savedToExportFolder, take.get(),
            [this](const QString &path) { log.append(QStringLiteral("saved ") + QFileInfo(path).fileName()); });
        // The third argument is left out of the record, so the expected lists hold title, message
        // and action title. The action is kept apart, for a test to run as a click would.
        QObject::connect(take.get(), &RecordingTake::notice, take.get(),
            [this](const QString &title, const QString &message, const QString &, const QString &actionTitle,
                std::function<void()> action) {
                notices.append({ title, message, actionTitle });
                lastNoticeAction = action;
            });
        QObject::connect(take.get(), &RecordingTake::reveal, take.get(),
            [this](const QString &path) { log.append(QStringLiteral("reveal ") + QFileInfo(path).fileName()); });
    }

    Made make(const CaptureRegion &, const RecordingOptions &) override
    {
        // Returns before a state is added, so the list of sessions stays empty when the making
        // fails.
        if (makeError)
            return *makeError;
        auto state = std::make_shared<SessionState>();
        // The number is the count of sessions so far: the first movie is Framewright-0.mp4 and the
        // one after a restart Framewright-1.mp4, which shows whose movie was handed over.
        state->path = folder.filePath(QStringLiteral("Framewright-%1.mp4").arg(sessions.size()));
        // Copied when the session is made, so changing the fixture's value later does not affect a
        // session that exists.
        state->startError = startError;
        state->holdBeginning = holdBeginning;
        sessions.append(state);
        return std::unique_ptr<RecordingSession>(std::make_unique<FakeSession>(state));
    }
    void prepare() override { ++prepared; }

    RecordingCountdown *makeCountdown(QObject *parent) override
    {
        auto *countdown = new FakeCountdown(parent);
        countdowns.append(countdown);
        return countdown;
    }
    std::optional<QRect> area(const CaptureRegion &region) override
    {
        // Display 1 is the one screen there is. Another id stands for a display that has gone and
        // has no area.
        if (region.displayID != 1)
            return std::nullopt;
        return region.rect.toRect();
    }
    CaptureAppQuery appForArea(const CaptureRegion &) override
    {
        // The app is copied into the query, so its answer is fixed when the query is made and does
        // not look at the fixture again.
        return [found = app] { return found; };
    }
    std::unique_ptr<QObject> showControls(const QRect &, const RecordingOptions &, RecordingTake &shown) override
    {
        log.append(QStringLiteral("controls"));
        // Recorded even when it is empty, so the list has one entry for each showing and a missing
        // fold can be told from a missing showing.
        folds.append(shown.takeFoldFrom());
        // A bare object is enough: the take holds it as its controls, and the tests compare its
        // address.
        auto controls = std::make_unique<QObject>();
        shownControls = controls.get();
        return controls;
    }
    std::unique_ptr<LiveDrawingOverlay> showDrawing(
        const QRect &, const RecordingOptions &, DrawingCanvas::StillRequest) override
    {
        return nullptr;
    }
    std::unique_ptr<QWidget> showToolPanel(const QRect &, RecordingPillModel &) override { return nullptr; }

    bool ask(const QString &message, const QString &, const QString &, const QString &,
        const TakeQuestionPlace &place) override
    {
        log.append(QStringLiteral("ask ") + message);
        askedPlaces.append(place);
        // The question is already in the log and its place noted when this runs, and the answer is
        // read afterwards.
        if (duringQuestion)
            duringQuestion();
        return confirm;
    }

    bool namingByContent() override { return byContent; }
    QFuture<QStringList> mediaTitleLines(const QString &) const override
    {
        // The future is ready from the start, so no text recognition runs and the title is the
        // same each time.
        return QtFuture::makeReadyFuture(QStringList { QStringLiteral("Quarterly Report") });
    }
    // The name is noted before the outcome is known, so a failed export can be checked for it as
    // well. The file is copied, which leaves it to the take to remove the original, and done is
    // called before this returns, with no path on failure.
    void exportFile(const QString &path, const QDateTime &, const CaptureFileName &name,
        std::function<void(std::optional<QString>)> done) override
    {
        exportNames.append(name);
        const QString target = folder.filePath(QStringLiteral("exported-") + QFileInfo(path).fileName());
        if (exportFails || !QFile::copy(path, target)) {
            done(std::nullopt);
            return;
        }
        exported.append(target);
        done(target);
    }

    static CaptureRegion region(quint32 display = 1) { return CaptureRegion(display, QRectF(10, 20, 200, 100)); }
    // The countdown is set explicitly, so the tests do not hang on the default in the settings.
    static RecordingOptions options(RecordingFormat format = RecordingFormat::video, bool countdown = false)
    {
        RecordingOptions options(RecordingSettings(), format, nullptr);
        options.countdown = countdown;
        return options;
    }

    // Begins a take whose hand-over answers `taken` (none: no hand-over at all).
    QStringList handedOver;
    // The first argument has three cases. True copies the movie aside and accepts it, false
    // refuses it, and no value passes an empty hand-over, as if there were no receiver.
    void begin(std::optional<bool> taken = true, RecordingFormat format = RecordingFormat::video,
        bool countdown = false, quint32 display = 1)
    {
        RecordingTake::Handover handover;
        // Tests whether there is a value, not whether it is true: a refusal still needs a receiver
        // that says so.
        if (taken) {
            handover = [this, answer = *taken](const QString &path, const QDateTime &,
                           const std::optional<CaptureApp> &, std::function<void(bool)> reply) {
                handedOver.append(QFileInfo(path).fileName());
                // The take removes the movie once it is accepted, so the receiver makes its copy
                // before it replies.
                if (answer)
                    QFile::copy(path, folder.filePath(QStringLiteral("library-") + QFileInfo(path).fileName()));
                reply(answer);
            };
        }
        take->begin(region(display), options(format, countdown), handover);
    }

    bool waitUntilRecording()
    {
        // Waiting keeps the event loop running, without which the queued signals of the session
        // would never arrive. A timeout returns false and fails the caller's check.
        return QTest::qWaitFor([this] { return take->lifecycle() == RecordingController::Lifecycle::recording; });
    }
    bool waitUntilIdle()
    {
        // Both conditions are needed: while a countdown runs the lifecycle is idle too, but the
        // take is active.
        return QTest::qWaitFor(
            [this] { return take->lifecycle() == RecordingController::Lifecycle::idle && !take->isActive(); });
    }
};

// No value means the mix went well. The movie itself is left as it is either way.
std::optional<AudioMixdownError> FakeProcessing::mixdown(const QString &, int) const
{
    return f.mixFailure;
}

GIFMaker::Result FakeProcessing::makeGIF(const QString &movie, const RecordingSettings &) const
{
    if (f.gifFails)
        return GIFMakerError::noFrames();
    // The GIF lies where GIFMaker puts it for this movie, so the take has two temporary files to
    // clear away, and a test can look for both.
    const QString gif = GIFMaker::gifPath(movie);
    QFile file(gif);
    if (file.open(QIODevice::WriteOnly))
        file.write("GIF89a");
    return gif;
}

// Title of the alert for a take that could not be started or finished.
const QString failed = QStringLiteral("Lumatrope couldn't finish recording");

} // namespace

// The take's states and its hand-over, over a fake session and fake surroundings.
class RecordingTakeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aTakeRunsFromBeginToHandOver()
    {
        Fixture f;
        f.begin();
        // Active at once, starting until the session runs; the buttons stay off until then.
        QVERIFY(f.take->isActive());
        QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::starting);
        QCOMPARE(f.activeChanges, 1);
        QVERIFY(!f.take->model().isEnabled());
        f.take->stopAction(); // nothing while starting
        // The session may or may not exist this early, so both cases are allowed. If it does, it
        // must not have been stopped.
        QVERIFY(f.sessions.isEmpty() || f.sessions.first()->stops.isEmpty());
        QVERIFY(f.waitUntilRecording());
        QVERIFY(f.take->model().isEnabled());
        QCOMPARE(f.log.first(), QStringLiteral("sound %1").arg(int(InterfaceSound::Sound::recordStart)));

        f.take->stopAction();
        // The state changes within the call, while the session's own end arrives through the event
        // loop. That leaves a finishing stage in which the take is active and its buttons are off.
        QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::finishing);
        QVERIFY(f.take->isActive());
        QVERIFY(!f.take->model().isEnabled());
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.handedOver, QStringList { QStringLiteral("Framewright-0.mp4") });
        // Taken: the temporary movie is gone, the receiver's copy stays.
        QVERIFY(!QFile::exists(f.sessions.first()->path));
        QVERIFY(QFile::exists(f.folder.filePath(QStringLiteral("library-Framewright-0.mp4"))));
        // One change when the take began and one when it ended.
        QCOMPARE(f.activeChanges, 2);
        QVERIFY(f.alerts.isEmpty());
    }

    void pauseAndResumeCountOnlyRealPauses()
    {
        Fixture f;
        f.begin();
        f.take->pauseAction(); // still starting: nothing
        QVERIFY(f.waitUntilRecording());
        // Drops the sound of the start, so that what remains comes from the two presses below.
        f.log.clear();
        f.take->pauseAction();
        QVERIFY(f.sessions.first()->paused);
        QVERIFY(f.take->model().isPaused());
        QTest::qWait(120);
        f.take->pauseAction();
        QVERIFY(!f.sessions.first()->paused);
        QVERIFY(!f.take->model().isPaused());
        // The wait is a little longer than what is asked for, which leaves room for the timer's
        // grain. No clock is set here, so the time is real.
        QVERIFY(f.take->pausedSeconds() >= 0.1);
        const QString pause = QStringLiteral("sound %1").arg(int(InterfaceSound::Sound::recordPause));
        // Pausing and resuming play the same sound.
        QCOMPARE(f.log, (QStringList { pause, pause }));
    }

    void theCountdownComesFirst_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::newRow("ran out") << true;
        QTest::newRow("cancelled") << false;
    }
    void theCountdownComesFirst()
    {
        QFETCH(bool, completed);
        Fixture f;
        f.begin(true, RecordingFormat::video, true);
        QCOMPARE(f.countdowns.size(), 1);
        QCOMPARE(f.countdowns.first()->seconds, 3);
        QCOMPARE(f.prepared, 1); // the session's libraries load while the count runs
        QVERIFY(f.take->isActive());
        // The count is not yet part of the recording's lifecycle. Just isActive tells that a take
        // is under way.
        QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::idle);
        // Neither action ends the count or makes a session. That is left to the countdown's own
        // finish.
        f.take->stopAction();
        f.take->pauseAction();
        QVERIFY(f.sessions.isEmpty());
        f.countdowns.first()->finish(completed);
        if (completed) {
            QVERIFY(f.waitUntilRecording());
            // The end of the count switches the active state off before the recording switches it
            // on again, so a listener sees a short gap between the two.
            QCOMPARE(f.activeChanges, 3); // on for the count, off, on for the take
        } else {
            QVERIFY(!f.take->isActive());
            QCOMPARE(f.activeChanges, 2);
            // Gives a start that was wrongly queued the time to show up.
            QTest::qWait(20);
            QVERIFY(f.sessions.isEmpty());
        }
    }

    void aGoneDisplayStartsWithoutCountdown()
    {
        Fixture f;
        // Display 7 is unknown to the fixture, so there is no area to count down on. The take goes
        // straight to its start and leaves the missing screen for the session to report.
        f.begin(true, RecordingFormat::video, true, 7);
        QVERIFY(f.countdowns.isEmpty());
        QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::starting);
    }

    void startFailuresEndTheTake_data()
    {
        QTest::addColumn<bool>("whenMade");
        QTest::addColumn<bool>("denied");
        QTest::newRow("session not made") << true << false;
        QTest::newRow("session not started") << false << false;
        QTest::newRow("screen denied") << false << true;
    }
    void startFailuresEndTheTake()
    {
        QFETCH(bool, whenMade);
        QFETCH(bool, denied);
        Fixture f;
        // The error's kind decides what the user sees: a denied permission opens the permission
        // window, another error gives an alert.
        const RecordingError error = denied ? RecordingError::permissionDenied() : RecordingError::missingDisplay();
        if (whenMade)
            f.makeError = error;
        else
            f.startError = error;
        f.begin();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.activeChanges, 2);
        // When the making fails there is no session to look at, and first() on the empty list
        // would be invalid.
        if (!whenMade)
            QVERIFY(f.sessions.first()->discardedAfterFailedStart);
        if (denied) {
            QVERIFY(f.alerts.isEmpty());
            QVERIFY(f.log.contains(QStringLiteral("permission window")));
        } else {
            // One alert, with the common title and the error's own description.
            QCOMPARE(f.alerts, (QList<QStringList> { { failed, error.description() } }));
        }
        QVERIFY(f.handedOver.isEmpty());
    }

    void aFailedStopAlertsAndHandsNothingOver()
    {
        Fixture f;
        f.begin();
        QVERIFY(f.waitUntilRecording());
        // Set while recording, since the session reads it when it is stopped. The result then
        // carries the error and no path, so there is nothing to hand over.
        f.sessions.first()->stopError = RecordingError::writerFailed(QStringLiteral("disk full"));
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.alerts.size(), 1);
        QCOMPARE(f.alerts.first().first(), failed);
        QCOMPARE(f.alerts.first().last(), RecordingError::writerFailed(QStringLiteral("disk full")).description());
        QVERIFY(f.handedOver.isEmpty());
    }

    // A full disk ends the take at once, not at the user's stop: the session says so as it happens.
    void aFullDiskStopsTheTakeAtOnce()
    {
        Fixture f;
        f.begin();
        QVERIFY(f.waitUntilRecording());
        const RecordingError full = RecordingError::writerFailed(QStringLiteral("No space left on device."));
        f.sessions.first()->stopError = full;
        // Plays the session's part. The stop that follows reports the same error, and the user
        // gets one alert for the two.
        Q_EMIT f.take->session()->writingFailed();
        // Checked without waiting: the take stops the session while it handles the signal, and
        // with false, so the stop is not a discard.
        QCOMPARE(f.sessions.first()->stops, QList<bool> { false });
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.alerts.size(), 1);
        QCOMPARE(f.alerts.first().last(), full.description());
        QVERIFY(f.handedOver.isEmpty());
    }

    // However the program is told to end, a take being recorded is stopped and handed over as its Stop
    // would, and the quit waits for it; one being finished is waited for, and a restart begins no new take.
    void aQuitFinishesTheTakeFirst_data()
    {
        // The five rows cover a take that still has to be stopped, paused or not, one already
        // stopping for its own reasons, and no take at all.
        QTest::addColumn<QString>("state");
        QTest::newRow("recording") << QStringLiteral("recording");
        QTest::newRow("paused") << QStringLiteral("paused");
        QTest::newRow("stopping") << QStringLiteral("stopping");
        QTest::newRow("restarting") << QStringLiteral("restarting");
        QTest::newRow("idle") << QStringLiteral("idle");
    }
    void aQuitFinishesTheTakeFirst()
    {
        QFETCH(QString, state);
        Fixture f;
        if (state != QLatin1String("idle")) {
            f.begin();
            QVERIFY(f.waitUntilRecording());
        }
        if (state == QLatin1String("paused"))
            f.take->pauseAction();
        if (state == QLatin1String("stopping"))
            f.take->stopAction();
        // The question is answered with yes, so the session is already being stopped with discard
        // when the quit comes, and a new take is due after it.
        if (state == QLatin1String("restarting"))
            f.take->restartAction();
        bool done = false;
        f.take->finishForQuit([&done] { done = true; });
        if (state == QLatin1String("idle")) {
            // With nothing to finish the callback runs before finishForQuit returns, so a quit
            // does not hang without a take.
            QVERIFY(done);
            return;
        }
        // The session's end comes through the event loop, so the callback cannot have run yet,
        // even for a take that was already stopping.
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::idle);
        QVERIFY(!f.take->isActive());
        QCOMPARE(f.sessions.size(), 1);
        const bool kept = state != QLatin1String("restarting");
        // A single entry: a session already being stopped is not stopped a second time. The flag
        // is true for the restart, whose old movie is thrown away, and false for the others.
        QCOMPARE(f.sessions.first()->stops, QList<bool> { !kept });
        QCOMPARE(f.handedOver, kept ? QStringList { QStringLiteral("Framewright-0.mp4") } : QStringList());
        QVERIFY(f.alerts.isEmpty());
        // Nothing begins after the quit's take.
        QTest::qWait(50);
        QCOMPARE(f.sessions.size(), 1);
        QVERIFY(!f.take->isActive());
    }

    void aFailedMixdownHandsOverTheUnmixedMovie()
    {
        Fixture f;
        f.mixFailure = AudioMixdownError::failed(QStringLiteral("The mix did not finish."));
        // The take is begun directly, because the options need the mix switched on and the
        // fixture's begin has no argument for it.
        RecordingOptions options = Fixture::options();
        options.mixToOneTrack = true;
        QStringList handed;
        f.take->begin(Fixture::region(), options,
            [&](const QString &path, const QDateTime &, const std::optional<CaptureApp> &,
                std::function<void(bool)> answer) {
                handed.append(QFileInfo(path).fileName());
                answer(true);
            });
        QVERIFY(f.waitUntilRecording());
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        // The movie is handed over under its own name. The failed mix costs a notice, not the
        // recording, and raises no alert.
        QCOMPARE(handed, QStringList { QStringLiteral("Framewright-0.mp4") });
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(f.notices.first().first(), QStringLiteral("Audio not mixed"));
        QVERIFY(f.alerts.isEmpty());
    }

    void aGifTakeHandsOverItsGif_data()
    {
        QTest::addColumn<bool>("gifFails");
        QTest::addColumn<QString>("handed");
        QTest::newRow("made") << false << "Framewright-0.gif";
        QTest::newRow("failed: the movie as a video") << true << "Framewright-0.mp4";
    }
    void aGifTakeHandsOverItsGif()
    {
        QFETCH(bool, gifFails);
        QFETCH(QString, handed);
        Fixture f;
        f.gifFails = gifFails;
        f.begin(true, RecordingFormat::gif);
        QVERIFY(f.waitUntilRecording());
        // The state lasts just while the GIF is being made and is over once the take is idle, so
        // it is caught from the model's changes and not asked for at the end.
        bool makingSeen = false;
        connect(&f.take->model(), &RecordingPillModel::changed, this,
            [&] { makingSeen = makingSeen || f.take->model().isMakingGIF(); });
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QVERIFY(makingSeen);
        QVERIFY(!f.take->model().isMakingGIF());
        QCOMPARE(f.handedOver, QStringList { handed });
        // Neither the movie nor the GIF stays in the temporary folder.
        QVERIFY(!QFile::exists(f.folder.filePath(QStringLiteral("Framewright-0.mp4"))));
        // In the failing row no GIF was written. In the other the receiver took the GIF, and both
        // files had to go.
        QVERIFY(!QFile::exists(f.folder.filePath(QStringLiteral("Framewright-0.gif"))));
        QCOMPARE(f.notices.size(), gifFails ? 1 : 0);
        if (gifFails)
            QCOMPARE(f.notices.first().first(), QStringLiteral("GIF not made"));
        QVERIFY(f.alerts.isEmpty());
    }

    void aFileNobodyTookIsKept_data()
    {
        // An optional inside the table keeps a refusal apart from a missing receiver. Both must
        // lead to the export.
        QTest::addColumn<std::optional<bool>>("taken");
        QTest::addColumn<bool>("exportFails");
        QTest::newRow("refused, exported") << std::optional<bool>(false) << false;
        QTest::newRow("no receiver, exported") << std::optional<bool>() << false;
        QTest::newRow("refused, export failed") << std::optional<bool>(false) << true;
    }
    void aFileNobodyTookIsKept()
    {
        QFETCH(std::optional<bool>, taken);
        QFETCH(bool, exportFails);
        Fixture f;
        f.exportFails = exportFails;
        f.begin(taken);
        QVERIFY(f.waitUntilRecording());
        // Read before the stop, to show that the exported file is named after the start of the
        // take and not after the moment it was exported.
        const QDateTime startedAt = f.take->startedAt();
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.exportNames.size(), 1);
        QCOMPARE(f.exportNames.first(), CaptureFileName::dated(startedAt, std::nullopt, QTimeZone::systemTimeZone()));
        const QString movie = f.folder.filePath(QStringLiteral("Framewright-0.mp4"));
        if (!exportFails) {
            // Once the export has its copy the temporary movie may go. If it failed, as below,
            // that movie is the last one left and must stay.
            QVERIFY(!QFile::exists(movie));
            QVERIFY(f.log.contains(QStringLiteral("saved exported-Framewright-0.mp4")));
            QVERIFY(f.notices.isEmpty());
        } else {
            // Left where it is, and the notice can show it.
            QVERIFY(QFile::exists(movie));
            QCOMPARE(f.notices,
                (QList<QStringList> { { QStringLiteral("Recording kept"), QStringLiteral("Framewright-0.mp4"),
                    QStringLiteral("Show") } }));
            // Runs what the notice's button would, which asks to reveal the kept movie.
            f.lastNoticeAction();
            QVERIFY(f.log.contains(QStringLiteral("reveal Framewright-0.mp4")));
        }
    }

    void keptFilesAreNamedByContentWhenAsked_data()
    {
        QTest::addColumn<std::optional<CaptureApp>>("app");
        QTest::addColumn<QString>("title");
        CaptureApp app;
        app.name = QStringLiteral("Editor");
        // The app's name at the end of the window title does not belong in the file name's
        // subject: Budget Plan - Editor is expected to give Budget Plan.
        app.windowTitle = QStringLiteral("Budget Plan - Editor");
        QTest::newRow("window title") << std::optional<CaptureApp>(app) << "Budget Plan";
        // Without an app there is no window title, so the name comes from the lines the fixture's
        // title reader returns.
        QTest::newRow("recognised text") << std::optional<CaptureApp>() << "Quarterly Report";
    }
    void keptFilesAreNamedByContentWhenAsked()
    {
        QFETCH(std::optional<CaptureApp>, app);
        QFETCH(QString, title);
        Fixture f;
        f.byContent = true;
        f.app = app;
        // The receiver refuses, because a file name is chosen by the take when it exports the
        // movie itself.
        f.begin(false);
        QVERIFY(f.waitUntilRecording());
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.exportNames.size(), 1);
        // Checks that the title is part of the name, since the rest may hold more. The full name
        // is printed if it is not.
        QVERIFY2(f.exportNames.first().fileName(QStringLiteral("mp4")).contains(title),
            qPrintable(f.exportNames.first().fileName(QStringLiteral("mp4"))));
    }

    void aTakenFileAlreadyGoneIsNoError()
    {
        Fixture f;
        f.take->begin(Fixture::region(), Fixture::options(),
            [](const QString &path, const QDateTime &, const std::optional<CaptureApp> &,
                std::function<void(bool)> answer) {
                // The receiver moves the movie away itself before accepting it. The take's own
                // removal then finds nothing, which must not raise an alert.
                QFile::remove(path);
                answer(true);
            });
        QVERIFY(f.waitUntilRecording());
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QVERIFY(f.alerts.isEmpty());
    }

    void restartAsksAndBeginsAgainInTheSameArea_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Restart") << true;
        QTest::newRow("Keep Recording") << false;
    }
    void restartAsksAndBeginsAgainInTheSameArea()
    {
        QFETCH(bool, confirm);
        Fixture f;
        f.confirm = confirm;
        f.begin();
        QVERIFY(f.waitUntilRecording());
        f.take->restartAction();
        QVERIFY(f.log.contains(QStringLiteral("ask Restart this recording?")));
        // The question stands beside the take's controls, out of its area.
        QCOMPARE(f.askedPlaces.size(), 1);
        // The fixture's fixed region, 10, 20 and 200 by 100, so the question knows which area to
        // keep clear of.
        QCOMPARE(f.askedPlaces.first().area, Fixture::region().rect.toRect());
        QVERIFY(f.askedPlaces.first().controls);
        QCOMPARE(f.askedPlaces.first().controls, f.shownControls);
        // Keep Recording leaves the session untouched: no stop is noted and the take goes on.
        if (!confirm) {
            QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::recording);
            QVERIFY(f.sessions.first()->stops.isEmpty());
            return;
        }
        QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::finishing);
        // The second session is made after the first has reported its end, in a later turn, hence
        // the wait.
        QTRY_COMPARE(f.sessions.size(), 2);
        QCOMPARE(f.sessions.first()->stops, QList<bool> { true });
        QVERIFY(f.waitUntilRecording());
        QVERIFY(f.take->isActive());
        // The new take goes to the same receiver.
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        // Just the second movie arrives, although no hand-over was given again: the restart reuses
        // the one from begin, and the first movie was discarded.
        QCOMPARE(f.handedOver, QStringList { QStringLiteral("Framewright-1.mp4") });
    }

    void thePillFoldsOutOfTheBarOnce()
    {
        Fixture f;
        const QRect bar(300, 500, 420, 44);
        f.take->setFoldFrom(bar);
        f.begin();
        QVERIFY(f.waitUntilRecording());
        f.take->restartAction();
        // The controls are shown once for each of the two takes.
        QTRY_COMPARE(f.folds.size(), 2);
        // A restart keeps the pill where it is: there is no bar to fold out of.
        QCOMPARE(f.folds, (QList<std::optional<QRect>> { bar, std::nullopt }));
        // The pill may show before the new session records; Stop answers once it does, as the pill's own
        // button is enabled only then.
        QVERIFY(f.waitUntilRecording());
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());

        // A cancelled count leaves nothing for the next take.
        f.take->setFoldFrom(bar);
        // The bar is set for a take whose count is cancelled. If it stayed stored, the next take
        // would fold out of a bar that has nothing to do with it.
        f.begin(true, RecordingFormat::video, true);
        f.countdowns.first()->finish(false);
        f.begin();
        QVERIFY(f.waitUntilRecording());
        QCOMPARE(f.folds.last(), std::nullopt);
    }

    void aStopDuringTheRestartQuestionWins()
    {
        Fixture f;
        f.begin();
        QVERIFY(f.waitUntilRecording());
        // The user stops the take while the question is up, then confirms it.
        f.duringQuestion = [&f] { f.take->stopAction(); };
        // The question returns yes, but by then the take is finishing. The restart has to look at
        // the state again after the question, or it would discard a movie the user chose to keep.
        f.take->restartAction();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.sessions.size(), 1);
        // One stop, and one that keeps the movie: the confirmed restart added neither a second
        // stop nor a new session.
        QCOMPARE(f.sessions.first()->stops, QList<bool> { false });
        QCOMPARE(f.handedOver.size(), 1);
    }

    void discardRemovesTheTakeWithoutHandOver()
    {
        Fixture f;
        f.begin();
        QVERIFY(f.waitUntilRecording());
        f.take->discardAction();
        QVERIFY(f.waitUntilIdle());
        // The true flag is what tells the session to remove its movie, so there is nothing left to
        // hand over.
        QCOMPARE(f.sessions.first()->stops, QList<bool> { true });
        QVERIFY(f.handedOver.isEmpty());
        QVERIFY(!QFile::exists(f.sessions.isEmpty() ? QString() : f.folder.filePath("Framewright-0.mp4")));
    }

    // A restart is the one ending here that goes on in the same area, so the bubble stays on for
    // the next take. A cancelled count ends it although no session was made.
    void theCameraBubbleEndsWithTheTakeButOutlivesARestart_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("endsBubble");
        QTest::newRow("stop") << QStringLiteral("stop") << true;
        QTest::newRow("discard") << QStringLiteral("discard") << true;
        QTest::newRow("restart") << QStringLiteral("restart") << false;
        QTest::newRow("cancelled count") << QStringLiteral("cancel") << true;
    }
    void theCameraBubbleEndsWithTheTakeButOutlivesARestart()
    {
        QFETCH(QString, ending);
        QFETCH(bool, endsBubble);
        Fixture f;
        bool ended = false;
        // Ownership passes to the take before it begins, so the bubble is already there during a
        // countdown.
        f.take->adoptCameraBubble(std::make_unique<EndingBubble>(ended));
        if (ending == QStringLiteral("cancel")) {
            f.begin(true, RecordingFormat::video, true);
            f.countdowns.first()->finish(false);
            QVERIFY(!f.take->isActive());
        } else {
            f.begin();
            QVERIFY(f.waitUntilRecording());
            if (ending == QStringLiteral("stop"))
                f.take->stopAction();
            else if (ending == QStringLiteral("discard"))
                f.take->discardAction();
            else
                f.take->restartAction();
            // For the restart the test waits until the second take records, so a bubble dropped
            // anywhere between the two would be noticed.
            if (ending == QStringLiteral("restart")) {
                QTRY_COMPARE(f.sessions.size(), 2);
                QVERIFY(f.waitUntilRecording());
            } else {
                QVERIFY(f.waitUntilIdle());
            }
        }
        QCOMPARE(ended, endsBubble);
        // Checked besides the flag, so the take may not hand out a pointer to a bubble that has
        // ended.
        QCOMPARE(f.take->cameraBubble() == nullptr, endsBubble);
    }

    // The movie starts with its first frame, seconds after the session's start on a busy machine: the
    // clock and the pill's dot wait for it, and a pause asked for before it counts for nothing.
    void theClockRunsFromTheFirstFrame_data()
    {
        QTest::addColumn<bool>("pausedBefore");
        QTest::newRow("straight") << false;
        QTest::newRow("paused before the first frame") << true;
    }
    void theClockRunsFromTheFirstFrame()
    {
        QFETCH(bool, pausedBefore);
        Fixture f;
        // The time stands still unless the test moves it, which makes the seconds below exact
        // whatever the machine's speed.
        f.clock = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
        f.holdBeginning = true;
        f.begin();
        QVERIFY(f.take->model().isStarting());
        QVERIFY(f.waitUntilRecording());
        // The lifecycle says recording since the session runs, while the pill still shows starting
        // because no frame has come. The two are separate on purpose of the checks that follow.
        QVERIFY(f.take->model().isStarting());
        if (pausedBefore) {
            // Two presses with 2 seconds between them, both before the first frame: the pill does
            // not end up paused, and the time must not be taken off later.
            f.take->pauseAction();
            *f.clock = f.clock->addSecs(2);
            f.take->pauseAction();
            QVERIFY(!f.take->model().isPaused());
        }
        *f.clock = f.clock->addSecs(4);
        // Called by hand, so the test need not wait for a timer to tick.
        f.take->updateTimer();
        QCOMPARE(f.take->model().seconds(), 0);
        QVERIFY(f.take->model().isStarting());

        // Sent by the test in place of the held-back signal. It is handled at once, so the next
        // lines need no wait, and the clock starts at the present time instead of the session's
        // start.
        Q_EMIT f.take->session()->began();
        QVERIFY(!f.take->model().isStarting());
        QCOMPARE(f.take->clockStart().value_or(QDateTime()), *f.clock);
        QCOMPARE(f.take->model().seconds(), 0);
        *f.clock = f.clock->addMSecs(3500);
        f.take->updateTimer();
        // 3.5 seconds show as 3: the clock cuts the fraction off and does not round.
        QCOMPARE(f.take->model().seconds(), 3);
        // A pause after it counts as ever.
        f.take->pauseAction();
        *f.clock = f.clock->addSecs(5);
        f.take->pauseAction();
        *f.clock = f.clock->addSecs(1);
        f.take->updateTimer();
        // 3.5 seconds before the pause and 1 after it make 4.5, shown as 4. Counting the 5 paused
        // seconds would give 9.
        QCOMPARE(f.take->model().seconds(), 4);
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QVERIFY(!f.take->model().isStarting());
    }

    // What the session could not write is told once, after a take that was kept all the same; a
    // discarded take says nothing of it.
    void whatTheMovieLacksIsToldOnce_data()
    {
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<qint64>("lostSamples");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<QString>("told");
        const QString lost = QStringLiteral("12 samples could not be written and are missing from the recording.");
        const QString rejected = QStringLiteral("The audio writer rejected a sample: no space left");
        QTest::newRow("nothing lost") << QStringList() << qint64(0) << false << QString();
        // The warnings are joined with a space into one message. One of them already names the 12
        // samples, so the count must not add a second sentence about them.
        QTest::newRow("warnings") << QStringList { rejected, lost } << qint64(12) << false << rejected + u' ' + lost;
        // With a count and no warnings, the take has to word the sentence itself.
        QTest::newRow("lost samples alone") << QStringList() << qint64(12) << false << lost;
        // The movie is gone, so what it lacked no longer matters to the user.
        QTest::newRow("discarded") << QStringList { lost } << qint64(12) << true << QString();
    }
    void whatTheMovieLacksIsToldOnce()
    {
        QFETCH(QStringList, warnings);
        QFETCH(qint64, lostSamples);
        QFETCH(bool, discard);
        QFETCH(QString, told);
        Fixture f;
        f.begin();
        QVERIFY(f.waitUntilRecording());
        // Set before the stop, because the session puts both values into its result at that
        // moment.
        f.sessions.first()->warnings = warnings;
        f.sessions.first()->lostSamples = lostSamples;
        discard ? f.take->discardAction() : f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QList<QStringList> expected;
        if (!told.isEmpty())
            expected.append({ QStringLiteral("Parts of the recording are missing"), told, QString() });
        // Compares the whole list, so a notice told twice would fail as surely as a missing one.
        QCOMPARE(f.notices, expected);
        QVERIFY(f.alerts.isEmpty());
        if (!discard)
            QCOMPARE(f.handedOver.size(), 1);
    }

    // A sound stream that ends in the middle of a take is told at once; the take records on.
    void aLostSoundStreamIsTold_data()
    {
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<QStringList>("notice");
        QTest::newRow("microphone") << true
                                    << QStringList { QStringLiteral("Microphone disconnected"),
                                           QStringLiteral("The recording goes on without its sound."), QString() };
        QTest::newRow("system audio") << false
                                      << QStringList { QStringLiteral("System audio stopped"),
                                             QStringLiteral("The recording goes on without the system audio."),
                                             QString() };
    }
    void aLostSoundStreamIsTold()
    {
        QFETCH(bool, microphone);
        QFETCH(QStringList, notice);
        Fixture f;
        f.begin();
        QVERIFY(f.waitUntilRecording());
        // The test sends the signal as the session would. The name passed with a lost microphone
        // does not show up in the expected notice.
        if (microphone)
            Q_EMIT f.take->session()->microphoneLost(QStringLiteral("Microphone"));
        else
            Q_EMIT f.take->session()->systemAudioLost();
        // There is no wait before this: the notice comes while the signal is handled, not at the
        // end of the take.
        QCOMPARE(f.notices, QList<QStringList> { notice });
        QCOMPARE(f.take->lifecycle(), RecordingController::Lifecycle::recording);
        f.take->stopAction();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.handedOver.size(), 1);
        // Still one: the end of the take does not tell the loss again.
        QCOMPARE(f.notices.size(), 1);
    }

    // The rows stand at the edges of the format. The hours appear from 3600 on, the first number
    // is not padded, and those after it have two digits: 3661 is an hour, a minute and a second,
    // hence 1:01:01.
    void theClockShowsWholeSeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0:00";
        QTest::newRow("59") << 59 << "0:59";
        QTest::newRow("60") << 60 << "1:00";
        QTest::newRow("3599") << 3599 << "59:59";
        QTest::newRow("3600") << 3600 << "1:00:00";
        QTest::newRow("3661") << 3661 << "1:01:01";
        QTest::newRow("36000") << 36000 << "10:00:00";
    }
    void theClockShowsWholeSeconds()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(RecordingPillModel::clock(seconds), text);
    }

    void aNewPillModelIsAtRest()
    {
        RecordingPillModel model;
        QCOMPARE(model.seconds(), 0);
        QVERIFY(!model.isPaused() && !model.isEnabled() && !model.isMakingGIF());
        QVERIFY(model.showsDraw());
        QVERIFY(!model.isDrawing() && !model.hasMarks() && !model.keep());
        QCOMPARE(model.tool(), InkTool::pen);
        QCOMPARE(model.color(), ClickColor::red);
        QCOMPARE(model.size(), InkSize::medium);
        QCOMPARE(model.redaction(), InkRedaction::solid);
        // Writing a value it already holds announces nothing.
        QSignalSpy changed(&model, &RecordingPillModel::changed);
        // The model starts with this already true, so the write changes nothing. Listeners that
        // answer changed by writing back the same value therefore do not go round in circles.
        model.setShowsDraw(true);
        QCOMPARE(changed.size(), 0);
        model.setPaused(true);
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(RecordingTakeTest)
#include "tst_recordingtake.moc"
