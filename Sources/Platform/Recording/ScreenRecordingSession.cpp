#include "Platform/Recording/ScreenRecordingSession.h"
#include "Platform/Recording/TakeFiles.h"

#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Recording/AudioTrackClock.h"
#include "FramewrightCore/Recording/FrameGrid.h"
#include "FramewrightCore/Recording/RecordingBitRates.h"
#include "FramewrightCore/Recording/RecordingOutputSize.h"
#include "FramewrightCore/Recording/RecordingTimeline.h"
#include "Platform/Audio/PulseContext.h"
#include "Platform/Audio/PulseRecordStream.h"
#include "Platform/Media/FfmpegLibrary.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Paths/Paths.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/Capture/XDamageChangeWatch.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, the clock PulseAudio times are read on
constexpr qint64 nsPerSecond = 1'000'000'000;
// Grabs waiting for the encoder; a slower encoder loses frames instead of holding up the grabs.
constexpr int frameQueueDepth = 5;
constexpr int latestFramesKept = 2;
// Grabs alive at once at the most: the queue, the latest kept, the one being written, the one the
// writer repeats and the one being grabbed; while the encoder keeps up, the queue is empty.
constexpr int framesHeld = frameQueueDepth + latestFramesKept + 3;
constexpr int framesUsuallyHeld = latestFramesKept + 3;
// Sound captured before the stop arrives a little after it; the finish waits this long for it.
constexpr auto audioCatchUp = std::chrono::milliseconds(500);
// Chunks that start within 5 ms of where the track stands simply follow on. The track's first chunk
// is placed by the first, noisiest measurement of its stream's clock; once that clock has settled, a
// track more than this far off is moved onto it (a little silence, or a little sound dropped), so
// that sound and picture stay well within a frame of each other. With 20 ms the first chunk's error
// stayed for the whole take.
constexpr qint64 audioToleranceFrames = MovieWriter::audioSampleRate / 200;

MediaTime fromClock(Clock::time_point time)
{
    return MediaTime(
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count(), nsPerSecond);
}

// The audio frame at a movie time, rounded to nearest.
qint64 audioFrameAt(MediaTime time)
{
    __extension__ typedef __int128 Int128;
    const Int128 scaled = Int128(time.value()) * MovieWriter::audioSampleRate;
    const Int128 half = time.timescale() / 2;
    return qint64((scaled + (scaled >= 0 ? half : -half)) / time.timescale());
}

} // namespace

struct ScreenRecordingSession::Engine
{
    struct Event
    {
        enum class Type { frame, audio, pause, resume, stop, captureEnded };
        Type type = Type::frame;
        MediaTime time;
        QImage image;
        int track = 0;
        std::vector<float> samples;
        qint64 frames = 0;
        bool discard = false;
    };

    // Hands one PulseAudio stream's chunks to the writer thread.
    struct TrackListener final : PulseRecordStream::Listener
    {
        Engine *engine = nullptr;
        int track = 0;
        bool isMicrophone = false;
        int channels = 2;

        void samplesArrived(const float *samples, qint64 frames, qint64 captureTimeNs) override
        {
            Event event;
            event.type = Event::Type::audio;
            event.time = MediaTime(captureTimeNs, nsPerSecond);
            event.track = track;
            event.frames = frames;
            event.samples.assign(samples, samples + frames * channels);
            engine->post(std::move(event));
        }

        void streamFailed(const QString &reason) override { engine->audioFailed(track, isMicrophone, reason); }
    };

    struct PlacedFrame
    {
        QImage image;
        MediaTime time; // on the movie's timeline
        qint64 slot = 0;
    };

    // Fixed after construction.
    RecordingOptions options;
    Target target;
    QString path;
    int fps = 1;
    std::shared_ptr<ScreenGrabber> grabber;
    std::unique_ptr<ScreenChangeWatch> changes; // owned by the capture thread once it runs
    std::shared_ptr<PulseContext> pulse;
    std::vector<std::unique_ptr<TrackListener>> listeners;
    std::vector<std::unique_ptr<PulseRecordStream>> streams;
    std::vector<int> trackChannels;
    int microphoneTrack = -1;
    std::atomic<ScreenRecordingSession *> owner { nullptr };

    std::thread captureThread;
    std::thread writerThread;
    std::atomic<bool> captureStop { false };
    bool writerOpened = false; // guarded by captureWakeLock
    std::mutex captureWakeLock;
    std::condition_variable captureWake;

    std::mutex lock; // guards events, queuedFrames, latest
    std::condition_variable wake;
    std::deque<Event> events;
    int queuedFrames = 0;
    std::deque<TimedFrame> latest;
    std::atomic<qint64> droppedFrames { 0 };

    // Owned by the writer thread.
    std::unique_ptr<MovieWriter> writer;
    RecordingTimeline timeline;
    std::optional<FrameGrid> grid;
    // The latest frame is held back from the writer until the next one comes or the take ends: a
    // grab just before the stop can round onto a slot that starts after it, and only the end can tell
    // that it belongs in the slot before.
    std::optional<PlacedFrame> heldFrame;
    std::optional<qint64> writtenSlot;
    std::vector<AudioTrackClock> clocks;
    std::vector<bool> trackAlive;
    std::optional<RecordingError> fatal;
    // The file could not be written any further (a full disk): the take ended there, and what was
    // written stays.
    bool outputBroken = false;
    QStringList warnings;
    qint64 lostSamples = 0;
    std::optional<MediaTime> stopTime;
    bool discard = false;
    bool captureEnded = false;

    explicit Engine(const RecordingOptions &takeOptions) : options(takeOptions) { }
    ~Engine() { shutDown(); }

    void post(Event event)
    {
        {
            std::lock_guard guard(lock);
            events.push_back(std::move(event));
        }
        wake.notify_one();
    }

    void audioFailed(int track, bool isMicrophone, const QString &reason)
    {
        Event event;
        event.type = Event::Type::audio;
        event.track = track;
        event.frames = -1; // the stream ended
        post(std::move(event));
        ScreenRecordingSession *session = owner.load();
        if (!session)
            return;
        if (isMicrophone) {
            const QString name = options.microphone ? options.microphone->name : QString();
            QMetaObject::invokeMethod(
                session, [session, name] { emit session->microphoneLost(name); }, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(
                session, [session] { emit session->systemAudioLost(); }, Qt::QueuedConnection);
        }
        Q_UNUSED(reason);
    }

    void announceBeginning()
    {
        if (ScreenRecordingSession *session = owner.load())
            QMetaObject::invokeMethod(
                session, [session] { emit session->began(); }, Qt::QueuedConnection);
    }

    void warn(const QString &warning)
    {
        if (!warnings.contains(warning))
            warnings.append(warning);
    }

    // ---- capture thread ----

    void captureLoop()
    {
        // Named where threads are listed (top -H, a debugger, a benchmark's account of the take).
        pthread_setname_np(pthread_self(), "recording grab");
        // A buffer made during the take costs its grab several frames' time (the new memory is
        // faulted in on both sides of the connection); before the first grab it costs nothing seen.
        grabber->prepareStream(target.pixels, framesHeld, framesUsuallyHeld);
        // The first grab waits for the writer: while it opens (the first take of a run also loads
        // FFmpeg), grabs would fill the short queue and the rest be dropped, a hole at the movie's
        // start. The take's time zero is its first grab, so the movie loses nothing by the wait.
        {
            std::unique_lock wait(captureWakeLock);
            captureWake.wait(wait, [this] { return writerOpened || captureStop.load(); });
        }
        const auto interval = std::chrono::nanoseconds(nsPerSecond / fps);
        auto next = Clock::now();
        QImage previous;
        while (!captureStop.load()) {
            const auto taken = Clock::now();
            GrabResult grab;
            // An unchanged area gives the previous grab again: a still screen costs no copies.
            const bool changed = !changes || changes->changedSince(target.pixels, options.showCursor);
            if (changed || previous.isNull())
                grab = grabber->grabArea(target.pixels, options.showCursor);
            else
                grab.image = previous;
            if (grab.ok()) {
                previous = grab.image;
                const MediaTime time = fromClock(taken);
                bool queued = false;
                {
                    std::lock_guard guard(lock);
                    latest.push_back({ grab.image, time });
                    while (int(latest.size()) > latestFramesKept)
                        latest.pop_front();
                    if (queuedFrames < frameQueueDepth) {
                        ++queuedFrames;
                        Event event;
                        event.type = Event::Type::frame;
                        event.time = time;
                        event.image = std::move(grab.image);
                        events.push_back(std::move(event));
                        queued = true;
                    }
                }
                if (queued)
                    wake.notify_one();
                else
                    droppedFrames.fetch_add(1);
            }
            // The next grab is due on the rate's own beat; a late grab does not shift the beat, it
            // skips the slots it missed.
            next += interval;
            const auto now = Clock::now();
            if (next <= now)
                next += interval * ((now - next) / interval + 1);
            std::unique_lock wait(captureWakeLock);
            captureWake.wait_until(wait, next, [this] { return captureStop.load(); });
        }
        Event ended;
        ended.type = Event::Type::captureEnded;
        post(std::move(ended));
    }

    // ---- writer thread ----

    void writerLoop()
    {
        // The encoder's own threads take this name too.
        pthread_setname_np(pthread_self(), "recording write");
        // The encoders take a moment to start; the first grab waits for them (or for their failure).
        openWriter();
        {
            std::lock_guard opened(captureWakeLock);
            writerOpened = true;
        }
        captureWake.notify_all();
        std::optional<Clock::time_point> audioDeadline;
        for (;;) {
            std::unique_lock guard(lock);
            if (events.empty()) {
                if (stopTime && captureEnded && (discard || audioDone() || Clock::now() >= *audioDeadline))
                    break;
                if (audioDeadline)
                    wake.wait_until(guard, *audioDeadline);
                else
                    wake.wait(guard);
                continue;
            }
            Event event = std::move(events.front());
            events.pop_front();
            if (event.type == Event::Type::frame)
                --queuedFrames;
            guard.unlock();
            if (event.type == Event::Type::stop && !stopTime)
                audioDeadline = Clock::now() + audioCatchUp;
            handle(event);
        }
        for (auto &stream : streams)
            stream->stop();
        RecordingSession::Result result = finish();
        if (ScreenRecordingSession *session = owner.load()) {
            QMetaObject::invokeMethod(
                session, [session, result] { emit session->finished(result); }, Qt::QueuedConnection);
        }
    }

    bool audioDone() const
    {
        for (size_t i = 0; i < clocks.size(); ++i) {
            if (trackAlive[i] && !clocks[i].reachedEnd())
                return false;
        }
        return true;
    }

    void handle(Event &event)
    {
        switch (event.type) {
        case Event::Type::frame:
            handleFrame(event.image, event.time);
            break;
        case Event::Type::audio:
            if (event.frames < 0)
                trackAlive[size_t(event.track)] = false;
            else
                handleAudio(event.track, event.samples.data(), event.frames, event.time);
            break;
        case Event::Type::pause:
            timeline.pause(event.time);
            break;
        case Event::Type::resume:
            timeline.resume(event.time);
            break;
        case Event::Type::stop:
            if (stopTime)
                break;
            stopTime = event.time;
            discard = event.discard;
            // Sound from after the stop is never written, nor past the picture's end.
            if (const auto end = timeline.recordedEnd(event.time)) {
                const qint64 pictureEnd = audioFrameAt(MediaTime(*slotsUntil(event.time), fps));
                for (AudioTrackClock &clock : clocks)
                    clock.setEnd(std::min(audioFrameAt(*end), pictureEnd));
            } else {
                for (AudioTrackClock &clock : clocks)
                    clock.setEnd(0);
            }
            break;
        case Event::Type::captureEnded:
            captureEnded = true;
            break;
        }
    }

    void handleFrame(const QImage &image, MediaTime time)
    {
        if (fatal || (stopTime && time > *stopTime))
            return;
        if (!timeline.startTime()) {
            // The first frame kept is time zero. Under a pause asked for before it, nothing is kept
            // and the pause stays open; the first grab after the resume starts the movie. Starting
            // the clock at a paused grab instead put the next grabs up to a frame late against time
            // zero, one slot after the first, leaving the second slot empty.
            if (timeline.isPaused())
                return;
            timeline.start(time);
        }
        const auto recorded = timeline.recordedTime(time);
        if (!recorded)
            return;
        const auto slot = grid->time(*recorded);
        if (!slot)
            return;
        const bool first = !heldFrame;
        if (heldFrame)
            append(heldFrame->image, heldFrame->slot);
        heldFrame = PlacedFrame { image, *recorded, slot->value() };
        // Time zero is this grab's: announced now rather than once the frame is encoded, which on the
        // first frame of a take (the encoder's buffers made, its threads started) took well over a
        // hundred milliseconds that the movie held but the take was not yet shown to have.
        if (first && openWriter())
            announceBeginning();
    }

    // The movie's length for a stop: the recorded span snapped to the nearest slot, as the grabs are,
    // and never less than the one slot of the first frame.
    std::optional<qint64> slotsUntil(MediaTime stop) const
    {
        const auto end = timeline.recordedEnd(stop);
        if (!end)
            return std::nullopt;
        const auto slot = FrameGrid(fps).time(*end);
        return slot ? std::max<qint64>(slot->value(), 1) : 1;
    }

    bool openWriter()
    {
        if (writer)
            return true;
        if (fatal)
            return false;
        MovieWriter::Setup setup;
        setup.path = path;
        setup.size = target.output;
        setup.fps = fps;
        setup.videoBitRate = RecordingBitRates::video(target.output, fps);
        setup.audioChannels = QList<int>(trackChannels.begin(), trackChannels.end());
        for (int channels : trackChannels)
            setup.audioBitRates.append(RecordingBitRates::audio(channels));
        QString reason;
        writer = MovieWriter::create(setup, &reason);
        if (!writer)
            fatal = RecordingError::writerFailed(reason);
        return writer != nullptr;
    }

    void append(const QImage &image, qint64 slot)
    {
        if (!openWriter())
            return;
        QString reason;
        if (writer->writeFrame(image, slot, &reason)) {
            writtenSlot = slot;
        } else if (writer->outputFailed()) {
            outputFailed(reason);
        } else {
            ++lostSamples;
            warn(QStringLiteral("The video writer rejected a frame: %1").arg(reason));
        }
    }

    // Nothing more reaches the disk: the take ends now rather than at a stop that may come long after,
    // and its owner hears at once. What was written plays up to its last whole fragment and stays.
    void outputFailed(const QString &reason)
    {
        if (fatal)
            return;
        outputBroken = true;
        fatal = RecordingError::writerFailed(QStringLiteral("Writing the movie stopped: %1.")
                                                 .arg(reason.isEmpty() ? QStringLiteral("the disk failed") : reason)
            + QStringLiteral(" What was recorded until then is kept in %1; the next start moves it into “Recovered” in "
                             "the library.")
                  .arg(path));
        stopCapture();
        if (ScreenRecordingSession *session = owner.load())
            QMetaObject::invokeMethod(
                session, [session] { emit session->writingFailed(); }, Qt::QueuedConnection);
    }

    void handleAudio(int track, const float *samples, qint64 frames, MediaTime time)
    {
        // Sound before the first frame has no place in the movie.
        if (!writer || !heldFrame || fatal)
            return;
        const auto recorded = timeline.recordedTime(time);
        if (!recorded)
            return;
        const auto placement = clocks[size_t(track)].place(audioFrameAt(*recorded), frames);
        QString reason;
        bool ok = placement.silence == 0 || writer->writeSilence(track, placement.silence, &reason);
        if (ok && placement.keep > 0)
            ok = writer->writeAudio(
                track, samples + placement.skip * trackChannels[size_t(track)], placement.keep, &reason);
        if (!ok && writer->outputFailed()) {
            outputFailed(reason);
        } else if (!ok) {
            ++lostSamples;
            warn(track == microphoneTrack ? QStringLiteral("The microphone writer rejected a sample: %1").arg(reason)
                                          : QStringLiteral("The audio writer rejected a sample: %1").arg(reason));
        }
    }

    // The held frame ends the movie, which lasts until the stop's slot: the last frame lasts one slot,
    // so it sits in the slot before, and a still screen shows it until then.
    void writeLastFrame()
    {
        std::optional<qint64> length = stopTime ? slotsUntil(*stopTime) : std::nullopt;
        // A grab made after that point, less than half a slot before the stop, lengthens the movie by
        // its slot rather than be lost: it still ends within a slot of the stop.
        if (length && heldFrame->time >= MediaTime(*length, fps))
            length = heldFrame->slot + 1;
        const qint64 last = length ? *length - 1 : heldFrame->slot;
        // Grabbed inside the movie but rounded onto the slot after its last: it shows what the screen
        // held as the take ended, so it takes the last slot unless a frame is there already.
        const qint64 slot = std::min(heldFrame->slot, last);
        if (writtenSlot && slot <= *writtenSlot)
            return;
        append(heldFrame->image, slot);
        if (writtenSlot && last > *writtenSlot) {
            QString reason;
            if (writer->writeFrame(heldFrame->image, last, &reason))
                writtenSlot = last;
        }
    }

    RecordingSession::Result finish()
    {
        RecordingSession::Result result;
        result.path = path;
        result.lostSamples = lostSamples;
        result.droppedFrames = droppedFrames.load();
        if (discard) {
            result.discarded = true;
            if (writer)
                writer->abandon();
            QFile::remove(path);
            return result;
        }
        if (fatal) {
            if (writer && outputBroken)
                writer->keepWritten();
            else if (writer)
                writer->abandon();
            result.error = fatal;
            return result;
        }
        if (!writer || !heldFrame) {
            if (writer)
                writer->abandon();
            result.error = RecordingError::noFrames();
            return result;
        }
        writeLastFrame();
        if (!writtenSlot) {
            writer->abandon();
            result.error = RecordingError::noFrames();
            return result;
        }
        // Sound whose clock ran a little ahead of the picture's stops with the picture.
        writer->endAudioAt(audioFrameAt(MediaTime(*writtenSlot + 1, fps)));
        QString reason;
        if (!writer->finish(&reason)) {
            // What was written up to the failure plays: it stays, and the next start moves it into
            // the library's "Recovered" folder.
            writer->keepWritten();
            result.error = RecordingError::writerFailed(QStringLiteral("The video writer did not complete.")
                + (reason.isEmpty() ? QString() : u' ' + reason)
                + QStringLiteral(" What was recorded until then is kept in %1; the next start moves it into "
                                 "“Recovered” in the library.")
                      .arg(path));
            return result;
        }
        result.warnings = warnings;
        if (lostSamples > 0)
            result.warnings.append(
                QStringLiteral("%1 samples could not be written and are missing from the recording.").arg(lostSamples));
        return result;
    }

    // ---- shared ----

    // Under the lock, so that a grab thread about to wait cannot miss it.
    void stopCapture()
    {
        {
            std::lock_guard stopping(captureWakeLock);
            captureStop.store(true);
        }
        captureWake.notify_all();
    }

    void shutDown()
    {
        stopCapture();
        if (captureThread.joinable())
            captureThread.join();
        if (writerThread.joinable()) {
            Event stop;
            stop.type = Event::Type::stop;
            stop.time = fromClock(Clock::now());
            stop.discard = true;
            post(std::move(stop));
            writerThread.join();
        }
        for (auto &stream : streams)
            stream->stop();
    }
};

ScreenRecordingSession::ScreenRecordingSession(std::unique_ptr<Engine> engine) : d(std::move(engine))
{
    d->owner = this;
}

ScreenRecordingSession::~ScreenRecordingSession()
{
    // Nothing may post to us while we go.
    for (auto &stream : d->streams)
        stream->stop();
    d->owner = nullptr;
    d->shutDown();
    if (!m_stopped && m_started)
        QFile::remove(d->path);
}

MediaTime ScreenRecordingSession::now()
{
    return fromClock(Clock::now());
}

std::optional<ScreenRecordingSession::Target> ScreenRecordingSession::target(
    const CaptureRegion &region, const ScreenDescription &screen, const RecordingOptions &options)
{
    const double scale = screen.scale > 0 ? screen.scale : 1.0;
    const DisplayGeometry display(screen.displayID, QRectF(QPointF(0, 0), QSizeF(screen.geometry.size())), scale);
    const QRectF local = FramewrightGeometry::clampedLocalRect(region.rect, display, QSizeF(8, 8));
    if (local.isEmpty())
        return std::nullopt;
    const QRect pixels(screen.nativeGeometry.topLeft()
            + QPoint(int(std::round(local.x() * scale)), int(std::round(local.y() * scale))),
        QSize(int(std::round(local.width() * scale)), int(std::round(local.height() * scale))));
    const auto output = RecordingOutputSize::video(local.size(), scale, options.retinaAt1x, options.largestSize);
    if (!output || pixels.isEmpty())
        return std::nullopt;
    return Target { pixels, *output };
}

ScreenRecordingSession::Created ScreenRecordingSession::create(
    const CaptureRegion &region, const RecordingOptions &options)
{
    const auto screen = ScreenList::find(region.displayID);
    if (!screen)
        return RecordingError::missingDisplay();
    const auto area = target(region, *screen, options);
    if (!area)
        return RecordingError::missingDisplay();
    return create(*area, options, nullptr);
}

ScreenRecordingSession::Created ScreenRecordingSession::create(const Target &target, const RecordingOptions &options,
    std::shared_ptr<ScreenGrabber> grabber, std::unique_ptr<ScreenChangeWatch> changes)
{
    auto engine = std::make_unique<Engine>(options);
    engine->target = target;
    engine->fps = std::max(options.fps, 1);
    engine->grid.emplace(engine->fps);

    QString folderError;
    const QString folder = Paths::privateTemporaryFolder(&folderError);
    if (folder.isEmpty())
        return RecordingError::writerFailed(folderError);
    engine->path = TakeFiles::newMoviePath(folder);

    if (!grabber) {
        grabber = XcbScreenGrabber::create();
        changes = XDamageChangeWatch::create();
    }
    if (!grabber)
        return RecordingError::missingDisplay();
    engine->grabber = std::move(grabber);
    engine->changes = std::move(changes);

    // The microphone's track comes before the system audio's.
    struct Wanted
    {
        QByteArray source;
        bool microphone = false;
    };
    std::vector<Wanted> wanted;
    if (options.microphone)
        wanted.push_back({ options.microphone->id.toUtf8(), true });
    if (options.captureSystemAudio)
        wanted.push_back({ PulseRecordStream::defaultMonitor, false });
    if (!wanted.empty()) {
        engine->pulse = PulseContext::connect("Lumatrope recording");
        if (!engine->pulse) {
            if (options.microphone)
                return RecordingError::cannotAddAudio(
                    MicrophoneError::unavailable(options.microphone->name).description());
            return RecordingError::cannotAddAudio(QStringLiteral("No sound server is running."));
        }
        if (options.microphone) {
            bool present = false;
            for (const PulseSource &source : PulseSources::list(*engine->pulse))
                present = present || (source.name == wanted.front().source && !source.monitor);
            if (!present)
                return RecordingError::cannotAddAudio(
                    MicrophoneError::unavailable(options.microphone->name).description());
        }
    }
    const int channels = options.audioChannels == 1 ? 1 : 2;
    for (size_t i = 0; i < wanted.size(); ++i) {
        auto listener = std::make_unique<Engine::TrackListener>();
        listener->engine = engine.get();
        listener->track = int(i);
        listener->isMicrophone = wanted[i].microphone;
        listener->channels = channels;
        if (wanted[i].microphone)
            engine->microphoneTrack = int(i);
        engine->streams.push_back(
            std::make_unique<PulseRecordStream>(engine->pulse, wanted[i].source, channels, listener.get()));
        engine->listeners.push_back(std::move(listener));
        engine->trackChannels.push_back(channels);
        engine->clocks.emplace_back(audioToleranceFrames);
        engine->trackAlive.push_back(true);
    }
    return std::unique_ptr<ScreenRecordingSession>(new ScreenRecordingSession(std::move(engine)));
}

void ScreenRecordingSession::prepare()
{
    // A failure is left for the writer to report when the take opens it.
    QThreadPool::globalInstance()->start([] { ffmpegLibrary().load(); });
}

QString ScreenRecordingSession::outputPath() const
{
    return d->path;
}

std::optional<RecordingError> ScreenRecordingSession::start()
{
    if (m_started)
        return std::nullopt;
    for (size_t i = 0; i < d->streams.size(); ++i) {
        QString reason;
        if (!d->streams[i]->start(&reason)) {
            if (int(i) == d->microphoneTrack && d->options.microphone)
                return RecordingError::cannotAddAudio(
                    MicrophoneError::unavailable(d->options.microphone->name).description());
            return RecordingError::cannotAddAudio(reason);
        }
    }
    m_started = true;
    d->writerThread = std::thread([engine = d.get()] { engine->writerLoop(); });
    d->captureThread = std::thread([engine = d.get()] { engine->captureLoop(); });
    return std::nullopt;
}

void ScreenRecordingSession::pause()
{
    m_paused = true;
    Engine::Event event;
    event.type = Engine::Event::Type::pause;
    event.time = now();
    d->post(std::move(event));
}

void ScreenRecordingSession::resume()
{
    m_paused = false;
    Engine::Event event;
    event.type = Engine::Event::Type::resume;
    event.time = now();
    d->post(std::move(event));
}

void ScreenRecordingSession::stop(bool discard)
{
    if (m_stopped)
        return;
    m_stopped = true;
    Engine::Event event;
    event.type = Engine::Event::Type::stop;
    event.time = now();
    event.discard = discard;
    d->stopCapture();
    if (!m_started) {
        // Nothing ran: the result is known at once.
        RecordingSession::Result result;
        result.path = d->path;
        result.discarded = discard;
        if (!discard)
            result.error = RecordingError::noFrames();
        QMetaObject::invokeMethod(
            this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
        return;
    }
    d->post(std::move(event));
}

void ScreenRecordingSession::discardAfterFailedStart()
{
    m_stopped = true;
    for (auto &stream : d->streams)
        stream->stop();
    d->owner = nullptr;
    d->shutDown();
    QFile::remove(d->path);
}

std::optional<RecordingError> ScreenRecordingSession::removeOutputFile()
{
    QFile file(d->path);
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return RecordingError::cleanupFailed(file.errorString());
    return std::nullopt;
}

QList<RecordingSession::TimedFrame> ScreenRecordingSession::latestFrames() const
{
    std::lock_guard guard(d->lock);
    return QList<TimedFrame>(d->latest.begin(), d->latest.end());
}
