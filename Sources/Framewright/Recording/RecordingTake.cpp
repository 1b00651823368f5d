/*
 * Runs one take at a time through starting, recording and finishing back to idle, with an optional
 * countdown before it. begin leads to start, which puts up the controls, and a later event loop
 * turn makes the session. Stopping passes the movie through an optional mixdown, an optional GIF
 * conversion and the handover, each step calling the next when its result arrives. Restart,
 * discard and failed starts skip that chain. Whichever way a started take ends, cleanup releases
 * its windows and session, returns to idle and emits cleanedUp. Button presses arrive through the
 * pill model, and results and state go back into it.
 */
#include "Framewright/Recording/RecordingTake.h"

#include "Framewright/Recording/CoverPatches.h"

#include "Framewright/Recording/RecordingCountdown.h"
#include "Framewright/Services/DrawingOverlay.h"
#include "FramewrightCore/Concurrency/WhenReady.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QtConcurrent>

namespace {

const QString failureMessage = QStringLiteral("Lumatrope couldn't finish recording");

} // namespace

RecordingTake::RecordingTake(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    // The clock can be supplied from outside; every time the take measures comes from this one
    // function, so start, pauses and elapsed time agree.
    if (!m_parts.now)
        m_parts.now = [] { return QDateTime::currentDateTime(); };
    m_startedAt = m_parts.now();
    // Four ticks a second keep the whole seconds shown at most about a quarter of a second behind.
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &RecordingTake::updateTimer);
    connect(&m_model, &RecordingPillModel::pausePressed, this, &RecordingTake::pauseAction);
    connect(&m_model, &RecordingPillModel::restartPressed, this, &RecordingTake::restartAction);
    connect(&m_model, &RecordingPillModel::discardPressed, this, &RecordingTake::discardAction);
    connect(&m_model, &RecordingPillModel::stopPressed, this, &RecordingTake::stopAction);
    connectDrawing();
}

// The model outlives the drawing overlay, which is made and dropped with each take. The handlers
// therefore look the canvas up at each press and do nothing when there is none.
void RecordingTake::connectDrawing()
{
    connect(&m_model, &RecordingPillModel::drawPressed, this, [this] {
        // Drawing can be switched only while the session records, not while the take is starting
        // or finishing.
        if (m_lifecycle != Lifecycle::recording || !m_drawing)
            return;
        if (m_drawing->isDrawing())
            m_drawing->endDrawing();
        else
            m_drawing->beginDrawing();
    });
    connect(&m_model, &RecordingPillModel::clearPressed, this, [this] {
        if (DrawingCanvas *c = canvas())
            c->clear();
    });
    connect(&m_model, &RecordingPillModel::undoPressed, this, [this] {
        if (DrawingCanvas *c = canvas())
            c->undo();
    });
    connect(&m_model, &RecordingPillModel::toolChosen, this, [this](InkTool tool) {
        if (DrawingCanvas *c = canvas())
            c->chooseTool(tool);
    });
    connect(&m_model, &RecordingPillModel::colorChosen, this, [this](ClickColor color) {
        if (DrawingCanvas *c = canvas())
            c->setColor(color);
    });
    connect(&m_model, &RecordingPillModel::sizeChosen, this, [this](InkSize size) {
        if (DrawingCanvas *c = canvas())
            c->setSize(size);
    });
    connect(&m_model, &RecordingPillModel::keepChosen, this, [this](bool keep) {
        if (DrawingCanvas *c = canvas())
            c->setKeep(keep);
    });
    connect(&m_model, &RecordingPillModel::redactionChosen, this, [this](InkRedaction redaction) {
        if (DrawingCanvas *c = canvas())
            c->setRedaction(redaction);
    });
}

// The canvas's state written back into the model, so the controls show what is in force.
void RecordingTake::showDrawingState()
{
    const DrawingCanvas *c = canvas();
    if (!c)
        return;
    m_model.setDrawing(m_drawing->isDrawing());
    m_model.setHasMarks(c->hasMarks());
    m_model.setTool(c->tool());
    m_model.setColor(c->color());
    m_model.setSize(c->inkSize());
    m_model.setKeep(c->keep());
    m_model.setRedaction(c->redaction());
}

// The take's windows and session go with it; nothing more is stopped or shown.
RecordingTake::~RecordingTake() = default;

// The callback runs only on a real change, and after m_active is set, so it sees the new value if
// it asks.
void RecordingTake::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (m_onActiveChange)
        m_onActiveChange();
}

// Gets the sessions ready ahead of a likely take. begin does the same, so calling this first is
// optional.
void RecordingTake::expect()
{
    m_parts.sessions.prepare();
}

void RecordingTake::begin(const CaptureRegion &region, const RecordingOptions &options, Handover onFinish)
{
    m_parts.sessions.prepare();
    const std::optional<QRect> area = m_parts.screen.area(region);
    // A countdown needs three things: the option, an area that maps to the screen, and a screen
    // part that supplies one. If any is missing the take starts directly.
    RecordingCountdown *countdown = options.countdown && area ? m_parts.screen.makeCountdown(this) : nullptr;
    if (!countdown) {
        start(region, options, std::move(onFinish));
        return;
    }
    // The take counts as active during the countdown already, so RecordingStart does not begin
    // another one over it.
    setActive(true);
    if (m_countdown)
        m_countdown->finish(false);
    m_countdown = countdown;
    connect(countdown, &RecordingCountdown::finished, this,
        [this, countdown, region, options, onFinish = std::move(onFinish)](bool completed) {
            countdown->deleteLater();
            // Cleared only if it still points at this countdown, so a newer one is not forgotten.
            if (m_countdown == countdown)
                m_countdown = nullptr;
            // Must come before start, which returns at once while m_active is set. Listeners
            // therefore see the take go inactive and then active again when the count completes.
            setActive(false);
            if (completed) {
                start(region, options, onFinish);
            } else {
                // A cancelled count never reaches cleanup, so what was set aside for this take is
                // dropped here, or the next take would inherit it.
                m_cameraBubble.reset();
                m_foldFrom.reset();
            }
        });
    countdown->start(3, *area);
}

void RecordingTake::start(const CaptureRegion &region, const RecordingOptions &options, Handover onFinish)
{
    // One take at a time: a call during a running take is dropped, and its handover is not called.
    if (m_active)
        return;
    m_lifecycle = Lifecycle::starting;
    setActive(true);
    m_region = region;
    m_options = options;
    m_onFinish = std::move(onFinish);
    // This is the time used for the file's name and the handover. The elapsed time runs from
    // m_clockStart instead, which waits for the first frame.
    m_startedAt = m_parts.now();
    // The window list's round trips wait on the X server, which is busiest just as a take begins.
    CaptureAppQuery lookup = m_parts.screen.appForArea(region);
    // The lookup runs on a worker thread, and its result is fetched when the finished file needs
    // it. With nothing to look up, a ready future holding no app lets capturedApp work the same
    // way.
    m_capturedApp
        = lookup ? QtConcurrent::run(std::move(lookup)) : QtFuture::makeReadyFuture(std::optional<CaptureApp>());
    m_pausedAt.reset();
    m_pausedDuration = 0;
    Q_EMIT play(InterfaceSound::Sound::recordStart);

    // Until began sets this, the pill shows zero seconds and its starting state.
    m_clockStart.reset();
    m_model.setSeconds(0);
    m_model.setPaused(false);
    m_model.setStarting(true);
    m_model.setShowsDraw(options.settings.drawingShowInControls);
    m_model.setDrawing(false);
    m_model.setHasMarks(false);
    const std::optional<QRect> area = m_parts.screen.area(region);
    if (area) {
        m_controls = m_parts.screen.showControls(*area, options, *this);
        // A cover's picture comes from the latest grab made before the press.
        m_drawing
            = m_parts.screen.showDrawing(*area, options, [this](double at, std::function<void(const QImage &)> answer) {
                  // The session is looked up when a cover asks for its picture, not when the
                  // overlay is made, because it does not exist yet. Before it does, the answer is
                  // a null image.
                  answer(m_session ? CoverPatches::stillBefore(m_session->latestFrames(), at) : QImage());
              });
        if (m_drawing) {
            // Covers left by a restarted take go back on before the signals are connected; the
            // showDrawingState call below then brings the model up to date once.
            m_drawing->canvas()->restore(m_carriedCovers);
            connect(m_drawing.get(), &LiveDrawingOverlay::changed, this, &RecordingTake::showDrawingState);
            // The pill unfolds its own tools; a take without a pill shows them in a panel of their own.
            const bool pillShown = m_controls && options.showControls;
            connect(m_drawing.get(), &LiveDrawingOverlay::drawingChanged, this,
                [this, area = *area, pillShown](bool drawing) {
                    // The old panel goes in both cases: when drawing ends nothing replaces it, and
                    // when drawing begins there are never two.
                    m_toolPanel.reset();
                    if (drawing && !pillShown)
                        m_toolPanel = m_parts.screen.showToolPanel(area, m_model);
                });
            showDrawingState();
        }
    }
    // Cleared even when no drawing overlay was shown, so that covers from a restart cannot turn up
    // in a later, unrelated take.
    m_carriedCovers.clear();
    m_model.setEnabled(false);
    updateTimer();
    m_timer.start();
    // The session starts in a later turn, once the controls are on screen.
    QTimer::singleShot(0, this, [this] {
        // The take may have ended between scheduling and this turn, so a session is made only if
        // it is still starting and has none.
        if (m_lifecycle == Lifecycle::starting && !m_session)
            startSession();
    });
}

void RecordingTake::startSession()
{
    SessionMade made = m_parts.sessions.make(*m_region, *m_options);
    // Making a session yields either a session or an error. On an error m_session stays empty, and
    // reportStartFailure takes the controls down again.
    if (auto *error = std::get_if<RecordingError>(&made)) {
        reportStartFailure(*error);
        return;
    }
    m_session = std::move(std::get<std::unique_ptr<RecordingSession>>(made));
    // A restarted take's old session goes later than the new one comes; only the current one counts.
    connect(m_session.get(), &RecordingSession::began, this, [this, session = m_session.get()] {
        // Comparing pointers drops a late signal from a session that cleanup has already released
        // and left to be deleted.
        if (m_session.get() == session)
            began();
    });
    // A full disk ends the take where the file ended: it stops now and says why, keeping what was written.
    connect(m_session.get(), &RecordingSession::writingFailed, this, [this, session = m_session.get()] {
        if (m_session.get() == session)
            stopAction();
    });
    // The take records on without its sound; the user only hears of it.
    connect(m_session.get(), &RecordingSession::microphoneLost, this, [this](const QString &) {
        Q_EMIT notice(QStringLiteral("Microphone disconnected"),
            QStringLiteral("The recording goes on without its sound."), QStringLiteral("mic.slash"), QString(), {});
    });
    connect(m_session.get(), &RecordingSession::systemAudioLost, this, [this] {
        Q_EMIT notice(QStringLiteral("System audio stopped"),
            QStringLiteral("The recording goes on without the system audio."), QStringLiteral("speaker.slash"),
            QString(), {});
    });
    // Making and starting can fail separately. A session that was made but did not start discards
    // what it has before cleanup lets go of it.
    if (const std::optional<RecordingError> error = m_session->start()) {
        m_session->discardAfterFailedStart();
        reportStartFailure(*error);
        return;
    }
    // Pause, stop, restart and discard all require this state, so the controls are enabled only
    // together with it.
    m_lifecycle = Lifecycle::recording;
    m_model.setEnabled(true);
}

// The movie holds what is on screen from its first frame on, which can come seconds after the
// session started; the clock and the pill's dot wait for it, so that the take the user is shown is the
// take the movie holds.
void RecordingTake::began()
{
    // Only the first call counts. The finishing state is accepted because a stop can be asked for
    // before the first frame arrives.
    if (m_clockStart || (m_lifecycle != Lifecycle::recording && m_lifecycle != Lifecycle::finishing))
        return;
    const QDateTime now = m_parts.now();
    m_clockStart = now;
    // A pause asked for before the first frame cut nothing from the movie.
    m_pausedDuration = 0;
    // A pause still open is moved to the first frame. For a pause at second 2 and a first frame at
    // second 5, leaving it would subtract 3 seconds the clock never counted, and the time shown
    // would stay 3 seconds short after resuming.
    if (m_pausedAt)
        m_pausedAt = now;
    m_model.setStarting(false);
    updateTimer();
}

void RecordingTake::reportStartFailure(const RecordingError &error)
{
    // Cleaning up first means that whoever handles the signal or the alert finds an idle take and
    // could begin a new one.
    cleanup();
    if (error.kind() == RecordingError::Kind::permissionDenied) {
        Q_EMIT permissionNeeded(PermissionKind::screenRecording);
        return;
    }
    fail(error.description());
}

void RecordingTake::fail(const QString &description)
{
    Q_EMIT alert(failureMessage, description);
}

void RecordingTake::updateTimer()
{
    // Nothing to show without a take; a tick that arrives after cleanup leaves the model alone.
    if (m_lifecycle == Lifecycle::idle && !m_region)
        return;
    if (!m_clockStart) {
        m_model.setSeconds(0);
        return;
    }
    const QDateTime now = m_parts.now();
    // Time since the first frame, less the finished pauses and the one still open. With 65 seconds
    // passed, 10 seconds of earlier pauses and 4.5 seconds into the current one, 50.5 remains and
    // 50 is shown. The subtraction of the open pause grows as fast as the clock, so the display
    // stands still while paused.
    double seconds = m_clockStart->msecsTo(now) / 1000.0 - m_pausedDuration;
    if (m_pausedAt)
        seconds -= m_pausedAt->msecsTo(now) / 1000.0;
    m_model.setSeconds(int(std::max(0.0, seconds)));
}

// Toggles by asking the session whether it is paused. m_pausedAt marks the open pause, and
// m_pausedDuration sums the closed ones in seconds.
void RecordingTake::pauseAction()
{
    if (m_lifecycle != Lifecycle::recording || !m_session)
        return;
    Q_EMIT play(InterfaceSound::Sound::recordPause);
    if (m_session->isPaused()) {
        m_session->resume();
        // The pause just ended moves into the sum before its start is forgotten, so the time shown
        // does not jump on resuming.
        if (m_pausedAt)
            m_pausedDuration += m_pausedAt->msecsTo(m_parts.now()) / 1000.0;
        m_pausedAt.reset();
        m_model.setPaused(false);
    } else {
        m_session->pause();
        m_pausedAt = m_parts.now();
        m_model.setPaused(true);
    }
    updateTimer();
}

// Has to be called before the session is told to stop, or a result that comes quickly would be
// missed. The connection fires once and needs a session to be present.
void RecordingTake::whenStopped(std::function<void(const RecordingSession::Result &)> then)
{
    connect(m_session.get(), &RecordingSession::finished, this, std::move(then), Qt::SingleShotConnection);
}

void RecordingTake::stopAction()
{
    // Also reached when writing fails and when the program quits. Only the first stop gets
    // through, because the state becomes finishing below.
    if (m_lifecycle != Lifecycle::recording || !m_session)
        return;
    Q_EMIT play(InterfaceSound::Sound::recordStop);
    if (m_drawing)
        m_drawing->endDrawing();
    m_lifecycle = Lifecycle::finishing;
    m_model.setEnabled(false);
    m_timer.stop();
    whenStopped([this](const RecordingSession::Result &result) { stopped(result); });
    // False keeps the recording, and its path arrives in the result; restart and discard pass
    // true.
    m_session->stop(false);
}

void RecordingTake::finishForQuit(std::function<void()> done)
{
    // Tells a restart already under way not to begin its new take once the old session has
    // stopped.
    m_ending = true;
    // A count or a take whose session has not started yet holds nothing.
    if (m_lifecycle == Lifecycle::recording)
        stopAction();
    // Checked again after stopAction: a take that is not finishing has no file to wait for, so
    // done runs at once.
    if (m_lifecycle != Lifecycle::finishing) {
        done();
        return;
    }
    // cleanedUp comes only after mixing, conversion and handover, so quitting waits for the file
    // to reach its place.
    connect(
        this, &RecordingTake::cleanedUp, this, [done = std::move(done)] { done(); }, Qt::SingleShotConnection);
}

void RecordingTake::stopped(const RecordingSession::Result &result)
{
    // A result with neither error nor path means nothing was recorded, and it is reported as a
    // take without frames.
    if (result.error || result.path.isEmpty()) {
        cleanup();
        fail(result.error ? result.error->description() : RecordingError::noFrames().description());
        return;
    }
    reportWarnings(result);
    const QString movie = result.path;
    // Only a video take is mixed to one track; a GIF take goes straight on. The worker gets copies
    // of the path and the channel count, so it does not read the take's members from another
    // thread.
    if (m_options && m_options->mixToOneTrack && m_options->format == RecordingFormat::video && m_parts.processing) {
        const int channels = m_options->audioChannels;
        whenReady(QtConcurrent::run([processing = m_parts.processing, movie, channels] {
            return processing->mixdown(movie, channels);
        }),
            this, [this, movie](const std::optional<AudioMixdownError> &failure) { mixed(movie, failure); });
        return;
    }
    mixed(movie, std::nullopt);
}

void RecordingTake::reportWarnings(const RecordingSession::Result &result)
{
    QStringList warnings = result.warnings;
    // The count of lost samples is used only when the session gave no warning of its own, so the
    // same loss is not told twice. With 12 lost and no warnings, the notice says that 12 samples
    // are missing.
    if (warnings.isEmpty() && result.lostSamples > 0)
        warnings.append(QStringLiteral("%1 samples could not be written and are missing from the recording.")
                            .arg(result.lostSamples));
    if (warnings.isEmpty())
        return;
    Q_EMIT notice(QStringLiteral("Parts of the recording are missing"), warnings.join(u' '),
        QStringLiteral("exclamationmark.triangle"), QString(), {});
}

// Takes with and without a mixdown meet here; a missing failure means either that the mix worked
// or that none was asked for.
void RecordingTake::mixed(const QString &movie, const std::optional<AudioMixdownError> &failure)
{
    // The take is not lost for a failed mix: the movie keeps its separate tracks.
    if (failure)
        Q_EMIT notice(QStringLiteral("Audio not mixed"),
            QStringLiteral("The microphone and system audio stay on separate tracks."), QStringLiteral("waveform"),
            QString(), {});
    if (m_options && m_options->format == RecordingFormat::gif && m_parts.processing) {
        m_model.setMakingGIF(true);
        whenReady(QtConcurrent::run([processing = m_parts.processing, movie, settings = m_options->settings] {
            return processing->makeGIF(movie, settings);
        }),
            this, [this, movie](const GIFMaker::Result &result) { converted(movie, result); });
        return;
    }
    handOver(movie);
}

void RecordingTake::converted(const QString &movie, const GIFMaker::Result &result)
{
    m_model.setMakingGIF(false);
    if (const auto *gif = std::get_if<QString>(&result)) {
        // The session is still held because cleanup has not run, so it can remove its own movie,
        // which the GIF replaces. The outcome is ignored: a movie that stays behind does not hold
        // up the GIF.
        if (m_session)
            (void)m_session->removeOutputFile();
        handOver(*gif);
        return;
    }
    // The take is not lost for a failed conversion: the movie is handed over as a video.
    Q_EMIT notice(QStringLiteral("GIF not made"), QStringLiteral("The recording was kept as a video."),
        QStringLiteral("film"), QString(), {});
    handOver(movie);
}

// The last step for a movie or a GIF. The take stays active and finishing until the receiver
// answers or the file has been kept, and only then does finish clean up.
void RecordingTake::handOver(const QString &path)
{
    const auto finish = [self = QPointer<RecordingTake>(this)] {
        if (self)
            self->cleanup();
    };
    if (!m_onFinish) {
        keep(path, finish);
        return;
    }
    QPointer<RecordingTake> self(this);
    m_onFinish(path, m_startedAt, capturedApp(), [self, path, finish](bool taken) {
        if (!self)
            return;
        // False means the receiver did not take the file, so the take keeps it as if there had
        // been no receiver.
        if (!taken) {
            self->keep(path, finish);
            return;
        }
        QFile file(path);
        // Once the file is taken, the take's own copy is removed. A file already gone is no error;
        // one that is still there is reported, and the take ends all the same.
        if (!file.remove() && file.exists()) {
            self->fail(file.errorString());
        }
        finish();
    });
}

std::optional<CaptureApp> RecordingTake::capturedApp() const
{
    // result() waits if the lookup is still running. It leaves the value in place, so the handover
    // and the naming can both ask for it.
    return m_capturedApp.isValid() ? m_capturedApp.result() : std::nullopt;
}

// Chooses the name, from the cheapest source to the dearest: the date alone when naming by content
// is off, then the captured window's title, and only without a title the text recognised in the
// recording.
void RecordingTake::keep(const QString &path, std::function<void()> done)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const bool byContent = m_parts.keeping.namingByContent();
    if (!byContent) {
        keepNamed(path, CaptureFileName::dated(m_startedAt, std::nullopt, zone), std::move(done));
        return;
    }
    const std::optional<CaptureApp> app = capturedApp();
    if (CaptureFileName::windowTitle(app)) {
        keepNamed(
            path, CaptureFileName::dated(m_startedAt, CaptureFileName::automaticTitle(app, {}), zone), std::move(done));
        return;
    }
    // The recogniser answers within its own bound, with no lines when it runs out of time.
    whenReady(m_parts.titles.mediaTitleLines(path), this, [this, path, zone, done, app](const QStringList &lines) {
        keepNamed(path, CaptureFileName::dated(m_startedAt, CaptureFileName::automaticTitle(app, lines), zone), done);
    });
}

void RecordingTake::keepNamed(const QString &path, const CaptureFileName &name, std::function<void()> done)
{
    // Called with the exported path, or with nothing when no copy was made. In that second case
    // the file stays where it is and the notice offers to show it. Both branches call done,
    // without which the take would never clean up.
    const auto kept = [self = QPointer<RecordingTake>(this), path, done](const std::optional<QString> &exported) {
        if (!self)
            return;
        if (exported) {
            // The copy is whole: the take's own file goes, away from this thread, before the take ends.
            whenReady(
                QtConcurrent::run([path] { return QFile::remove(path); }), self.data(), [self, exported, done](bool) {
                    Q_EMIT self->savedToExportFolder(*exported);
                    done();
                });
            return;
        }
        Q_EMIT self->notice(QStringLiteral("Recording kept"), QFileInfo(path).fileName(), QStringLiteral("film"),
            QStringLiteral("Show"), [self, path] {
                if (self)
                    Q_EMIT self->reveal(path);
            });
        done();
    };
    m_parts.keeping.exportFile(path, m_startedAt, name, kept);
}

// Where a question about the take belongs. The controls pointer is borrowed and holds only until
// cleanup; an area that no longer maps to the screen becomes an empty rectangle.
TakeQuestionPlace RecordingTake::questionPlace()
{
    TakeQuestionPlace place;
    if (m_region)
        place.area = m_parts.screen.area(*m_region).value_or(QRect());
    place.controls = m_controls.get();
    return place;
}

void RecordingTake::restartAction()
{
    if (m_lifecycle != Lifecycle::recording || !m_region || !m_options || !m_session)
        return;
    if (!m_parts.question.ask(QStringLiteral("Restart this recording?"),
            QStringLiteral("The current take will be discarded and a new take will start in the same area."),
            QStringLiteral("Restart"), QStringLiteral("Keep Recording"), questionPlace()))
        return;
    // The take may have ended while the question was open, for instance when writing failed, so
    // the state is checked again before anything is stopped.
    if (m_lifecycle != Lifecycle::recording || !m_session)
        return;
    if (m_drawing)
        m_drawing->endDrawing();
    m_lifecycle = Lifecycle::finishing;
    m_model.setEnabled(false);
    // Area, options and handover are copied because cleanup resets the members before the new take
    // needs them.
    const CaptureRegion region = *m_region;
    const RecordingOptions options = *m_options;
    // A take without a receiver restarts with one that always answers false, which ends the same
    // way: the take keeps its file.
    const Handover onFinish = m_onFinish
        ? m_onFinish
        : Handover([](const QString &, const QDateTime &, const std::optional<CaptureApp> &,
                       std::function<void(bool)> answer) { answer(false); });
    whenStopped([this, region, options, onFinish](const RecordingSession::Result &result) {
        // Covers and camera bubble are taken out before cleanup, which would destroy them with the
        // overlay and the take, and put back afterwards for the new take to pick up.
        const QList<DrawingCanvas::Cover> covers = canvas() ? canvas()->covers() : QList<DrawingCanvas::Cover>();
        std::unique_ptr<LiveCameraBubble> bubble = std::move(m_cameraBubble);
        cleanup();
        if (m_ending)
            return;
        m_carriedCovers = covers;
        m_cameraBubble = std::move(bubble);
        if (result.error) {
            fail(result.error->description());
            return;
        }
        // Goes through begin rather than start, so the countdown runs again if the options ask for
        // it.
        begin(region, options, onFinish);
    });
    m_session->stop(true);
}

void RecordingTake::discardAction()
{
    if (m_lifecycle != Lifecycle::recording || !m_session)
        return;
    if (!m_parts.question.ask(QStringLiteral("Discard this recording?"),
            QStringLiteral("The active take will be stopped and removed."), QStringLiteral("Discard"),
            QStringLiteral("Keep Recording"), questionPlace()))
        return;
    // As with a restart, the answer counts only if the take is still recording by the time it is
    // given.
    if (m_lifecycle != Lifecycle::recording || !m_session)
        return;
    if (m_drawing)
        m_drawing->endDrawing();
    m_lifecycle = Lifecycle::finishing;
    m_model.setEnabled(false);
    // Nothing is handed over or kept on this path. An error while stopping is still shown, after
    // the take has been cleaned up.
    whenStopped([this](const RecordingSession::Result &result) {
        cleanup();
        if (result.error)
            fail(result.error->description());
    });
    m_session->stop(true);
}

// Ends a take from whichever state it reached, finished or failed. The session is released at once
// but deleted later, so m_session is already empty if one of its signals still arrives.
void RecordingTake::cleanup()
{
    m_timer.stop();
    m_toolPanel.reset();
    m_drawing.reset();
    m_controls.reset();
    m_cameraBubble.reset();
    m_foldFrom.reset();
    m_model.setDrawing(false);
    m_model.setHasMarks(false);
    m_model.setEnabled(false);
    m_model.setPaused(false);
    m_model.setStarting(false);
    // The session may be the sender of the signal that brought us here.
    if (m_session)
        m_session.release()->deleteLater();
    m_region.reset();
    m_options.reset();
    m_onFinish = nullptr;
    // Back to idle before the two notifications below, so that listeners find a take that can
    // begin again.
    m_lifecycle = Lifecycle::idle;
    m_pausedAt.reset();
    m_pausedDuration = 0;
    m_clockStart.reset();
    setActive(false);
    // Comes last: finishForQuit waits for this signal, and by then the windows, session and
    // options are gone.
    Q_EMIT cleanedUp();
}
