/*
 * Records an area of a real X screen, with and without sound, and judges the finished movies by
 * their decoded frames, packets and tones. A window on that area paints a running number as
 * blocks, which shows the order of the frames; sines of different pitch tell the audio tracks
 * apart. A recording case builds a session with make(), starts it, waits by the clock and ends it
 * with stopAndWait(). The window and the sound server's modules are shared between cases, so one
 * that halts the window or unloads the microphone brings it back.
 */
#include "Platform/Audio/PulseDeviceWatcher.h"
#include "Platform/Recording/AudioMixdown.h"
#include "Platform/Recording/CaptureDevices.h"
#include "Platform/Recording/ScreenRecordingSession.h"
#include "Platform/Screens/ScreenList.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/MovieProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Both the window's place and the area recorded, so a decoded frame holds the window and nothing
// else. Divided 4 by 4, a block is 80 by 60 pixels.
const QRect windowArea(100, 100, 320, 240);
constexpr int blockColumns = 4;
constexpr int blockRows = 4;

// Draws a frame number as 16 black or white blocks, counting up on every tick while it runs.
class CounterWindow : public QRasterWindow
{
public:
    CounterWindow()
    {
        // Without a frame or a window manager the window stays exactly at windowArea, and being on
        // top keeps other windows out of the picture.
        setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(windowArea);
        m_tick.setTimerType(Qt::PreciseTimer);
        // A tick every 8 ms is faster than the 33 ms between frames at 30 a second, so a running
        // window normally shows a new number in each grab.
        m_tick.setInterval(8);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            ++number;
            // Qt may merge several update() calls into one paint, so numbers can be skipped on the
            // screen but never go back.
            update();
        });
    }
    void run(bool on) { on ? m_tick.start() : m_tick.stop(); }
    int number = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int w = width() / blockColumns, h = height() / blockRows;
        // Bit 0 is the top left block and the bits run row by row. The number 5 has bits 0 and 2
        // set, which turns the first and third blocks of the top row white. Bits from 16 up are
        // not painted.
        for (int bit = 0; bit < blockColumns * blockRows; ++bit)
            painter.fillRect(
                (bit % blockColumns) * w, (bit / blockColumns) * h, w, h, (number >> bit) & 1 ? Qt::white : Qt::black);
    }

private:
    QTimer m_tick;
};

// The frame number a decoded grey frame of the window shows.
int numberIn(const QByteArray &grey, QSize size)
{
    const int w = size.width() / blockColumns, h = size.height() / blockRows;
    int number = 0;
    for (int bit = 0; bit < blockColumns * blockRows; ++bit) {
        // Samples the middle of a block, away from edges that lossy video blurs. At 320 by 240,
        // bit 5 is column 1 of row 1: x is 80 + 40 = 120, y is 60 + 30 = 90, and the byte is 90 *
        // 320 + 120 = 28920.
        const int x = (bit % blockColumns) * w + w / 2, y = (bit / blockColumns) * h + h / 2;
        // The grey frame has one byte per pixel and no padding between rows. Without the cast,
        // white would be negative where char is signed.
        if (uchar(grey[y * size.width() + x]) > 128)
            number |= 1 << bit;
    }
    return number;
}

// Plays a sine into a sink for as long as it runs.
class Tone
{
public:
    Tone(const QString &sink, double frequency)
    {
        m_process.start(QStringLiteral("pacat"),
            { QStringLiteral("--playback"), QStringLiteral("--device=") + sink, QStringLiteral("--format=float32le"),
                QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=30") });
        // Eight seconds of mono floats, 1536000 bytes in all; the tone ends after that even if the
        // object lives on.
        QByteArray samples(48000 * 8 * int(sizeof(float)), Qt::Uninitialized);
        auto *data = reinterpret_cast<float *>(samples.data());
        for (int i = 0; i < 48000 * 8; ++i)
            data[i] = float(0.4 * std::sin(2 * M_PI * frequency * i / 48000));
        m_process.waitForStarted(5000);
        // QProcess keeps what the pipe cannot take yet and passes it on from the event loop, so
        // the tone lasts only if the case waits in a way that keeps the loop running.
        m_process.write(samples);
    }
    ~Tone()
    {
        // Killed rather than left to play out, so the tone does not reach into the next case.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The number of the harness's microphone module.
QString microphoneModule()
{
    for (const QString &line : pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules") })
                                   .split(QLatin1Char('\n'))) {
        // The short list has one module per line, with tabs between its fields and the number
        // first, so section 0 is what unload-module takes. With no match the result is empty.
        if (line.contains(QLatin1String("module-remap-source")) && line.contains(QLatin1String("source_name=fw_mic")))
            return line.section(QLatin1Char('\t'), 0, 0);
    }
    return {};
}

RecordingOptions videoOptions(int fps)
{
    RecordingOptions options(RecordingSettings(), RecordingFormat::video, nullptr);
    options.fps = fps;
    // A cursor over the window would cover blocks and change the number read from them.
    options.showCursor = false;
    return options;
}

// The id is the server's source name and the name its description. listsTheMicrophones compares
// both, and losingTheMicrophoneMidTake loads the module again with the same two.
const CaptureDevice harnessMicrophone { QStringLiteral("fw_mic"), QStringLiteral("Microphone") };

} // namespace

// Takes of a real X screen and a real sound server, read back with FFmpeg.
class ScreenRecordingDesktopTest : public QObject
{
    Q_OBJECT

    CounterWindow m_window;

    // create() returns either a session or an error. The error is logged and becomes null, so
    // callers check the pointer before they call start().
    std::unique_ptr<ScreenRecordingSession> make(const RecordingOptions &options)
    {
        const auto screen = ScreenList::current().value(0);
        auto created = ScreenRecordingSession::create(CaptureRegion(screen.displayID, QRectF(windowArea)), options);
        if (auto *error = std::get_if<RecordingError>(&created)) {
            qWarning() << error->description();
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<ScreenRecordingSession>>(created));
    }

    static RecordingSession::Result stopAndWait(ScreenRecordingSession &session)
    {
        // wait() counts only signals emitted after it is called, so this relies on finished coming
        // through the event loop once stop() has returned. After 20 seconds without it, a default
        // Result is returned.
        QSignalSpy finished(&session, &RecordingSession::finished);
        session.stop(false);
        if (!finished.wait(20000))
            return {};
        return finished.first().first().value<RecordingSession::Result>();
    }

    // Polling keeps the event loop turning, so the window's ticks, the session's signals and the
    // tones' writes go on meanwhile; a plain sleep would halt them. The timeout lies five seconds
    // past the wait, so the clock is what normally ends it.
    static void waitFor(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= ms, ms + 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The spy stores the signal's argument as a QVariant, from which stopAndWait() takes the
        // Result again.
        qRegisterMetaType<RecordingSession::Result>();
        m_window.show();
        // A take begun before the window is on the screen would show whatever lies beneath it.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        m_window.run(true);
    }

    // The first take of a run loads FFmpeg as its writer opens; its first grabs wait for that rather
    // than fill the queue and be dropped. This case runs first, before anything here has loaded FFmpeg.
    void theFirstTakeOfARunHasNoHoleAtItsStart()
    {
        IsolatedEnvironment env;
        auto session = make(videoOptions(30));
        QVERIFY(session);
        QSignalSpy began(session.get(), &RecordingSession::began);
        // start() returns an error or nothing, hence the negation.
        QVERIFY(!session->start());
        // A second of movie, however long the first frame takes to come on a busy machine.
        QVERIFY(began.wait(30000));
        waitFor(1000);
        const auto result = stopAndWait(*session);
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");

        const MovieProbe movie = MovieProbe::read(result.path);
        QVERIFY2(movie.ok, qPrintable(movie.error));
        // A second at 30 frames is about 30; ten leaves room for grabs lost on a busy machine.
        QVERIFY(movie.videoTimes.size() >= 10);
        QCOMPARE(movie.videoTimes.first(), 0.0);
        for (qsizetype i = 1; i < movie.videoTimes.size(); ++i) {
            const double step = movie.videoTimes[i] - movie.videoTimes[i - 1];
            // A quarter of a second is 7.5 frame intervals at 30 a second, so a few lost grabs
            // pass and a longer hole does not.
            QVERIFY2(step < 0.25, qPrintable(QStringLiteral("%1 s after %2 s").arg(step).arg(movie.videoTimes[i - 1])));
        }
    }

    // The window's area recorded at 30 frames a second with a pause, the window still towards the end.
    void recordsTheAreaOnTheGrid()
    {
        IsolatedEnvironment env;
        auto session = make(videoOptions(30));
        QVERIFY(session);
        QElapsedTimer take;
        QSignalSpy began(session.get(), &RecordingSession::began);
        QVERIFY(!session->start());
        // The movie's clock runs from its first frame, which a busy machine can hold back.
        QVERIFY(began.wait(30000));
        take.start();
        waitFor(700);
        session->pause();
        waitFor(600);
        session->resume();
        const qint64 paused = 600;
        waitFor(500);
        // Halted before its number is read, so the number cannot rise again. The half second that
        // follows lets the last paint reach the screen and the movie.
        m_window.run(false);
        const int lastNumber = m_window.number;
        waitFor(500);
        // The clock ran through the pause too: about 2300 ms less 600 leaves about 1700 ms of
        // expected movie.
        const qint64 recorded = take.elapsed() - paused;
        const auto result = stopAndWait(*session);
        m_window.run(true);
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");

        const MovieProbe movie = MovieProbe::read(result.path);
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.size(), 1);
        QCOMPARE(movie.streams[0].codec, QStringLiteral("h264"));
        QCOMPARE(movie.streams[0].size, windowArea.size());
        QCOMPARE(movie.videoTimes.first(), 0.0);
        double largestStep = 0;
        for (qsizetype i = 0; i < movie.videoTimes.size(); ++i) {
            // Frame times must be whole multiples of 1/30 s, though multiples may be skipped. A
            // time of 0.1 s is 3 steps and passes; 0.11 s is 3.3 and fails.
            const double steps = movie.videoTimes[i] * 30;
            QVERIFY(std::abs(steps - std::round(steps)) < 1e-3);
            if (i > 0)
                largestStep = std::max(largestStep, movie.videoTimes[i] - movie.videoTimes[i - 1]);
        }
        // No hole where the pause was (a busy machine may still lose a few grabs), and the movie as
        // long as the take less the pause.
        QVERIFY2(largestStep < 0.25, qPrintable(QStringLiteral("%1 s").arg(largestStep)));
        QVERIFY2(std::abs(movie.videoDuration - recorded / 1000.0) < 0.25,
            qPrintable(QStringLiteral("%1 s for %2 ms").arg(movie.videoDuration).arg(recorded)));
        // About 1.7 s would give 51 frames, so some may be missing.
        QVERIFY(movie.videoTimes.size() >= 40);

        // The frames show the window counting up, and its still last frame until the end.
        const QList<QByteArray> frames = MovieProbe::greyFrames(result.path, windowArea.size());
        QCOMPARE(frames.size(), movie.videoTimes.size());
        // Lower than any painted number, so the first frame passes. Equal neighbours pass as well,
        // since two grabs can see the same paint; only a step back fails.
        int previous = -1;
        for (const QByteArray &frame : frames) {
            const int number = numberIn(frame, windowArea.size());
            QVERIFY2(number >= previous, qPrintable(QStringLiteral("%1 after %2").arg(number).arg(previous)));
            previous = number;
        }
        // The blocks carry 16 bits, so the counter is cut to match: 65541 would show as 5.
        QCOMPARE(numberIn(frames.last(), windowArea.size()), lastNumber & 0xffff);

        // One audio track or none: nothing to mix, the file stays as it is.
        const QByteArray before = [&] {
            QFile f(result.path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(!AudioMixdown::mixToOneTrack(result.path, 2));
        QFile after(result.path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        QVERIFY(!session->removeOutputFile());
    }

    void listsTheMicrophones()
    {
        const QList<CaptureDevice> microphones = CaptureDevices::microphones();
        QVERIFY(microphones.contains(harnessMicrophone));
        for (const CaptureDevice &device : microphones)
            QVERIFY2(!device.id.endsWith(QLatin1String(".monitor")), qPrintable(device.id));
        QCOMPARE(CaptureDevices::systemMicrophone(), std::optional(harnessMicrophone));
        // An id that is not there falls back to the system's microphone, just as no id does.
        // Creating a session with such a device is stricter, as aMissingMicrophoneIsRefused shows.
        QCOMPARE(CaptureDevices::microphone(QStringLiteral("unplugged")), std::optional(harnessMicrophone));
        QCOMPARE(CaptureDevices::microphone(std::nullopt), std::optional(harnessMicrophone));
    }

    // A tone in the microphone and another in the output: two AAC tracks, each with its own tone, then
    // one mixed track with both and the video untouched.
    void recordsMicrophoneAndSystemAudio()
    {
        IsolatedEnvironment env;
        RecordingOptions options = videoOptions(30);
        options.microphone = harnessMicrophone;
        options.captureSystemAudio = true;
        options.audioChannels = 2;
        // The microphone is a remapped monitor of this sink, so what is played into the sink is
        // what the microphone hears.
        Tone microphoneTone(QStringLiteral("fw_mic_sink"), 440);
        Tone systemTone(QStringLiteral("fw_null"), 1500);
        // Gives both players time to start, so the tones are already sounding when the take
        // begins.
        waitFor(300);
        auto session = make(options);
        QVERIFY(session);
        QVERIFY(!session->start());
        waitFor(2000);
        const auto result = stopAndWait(*session);
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");
        QVERIFY2(result.warnings.isEmpty(), qPrintable(result.warnings.join(QLatin1Char('\n'))));

        const MovieProbe movie = MovieProbe::read(result.path);
        // The video comes first, then the microphone, then the system's sound. MovieProbe::audio()
        // counts audio tracks alone, so its track 0 is stream 1 here.
        QCOMPARE(movie.streams.size(), 3);
        QCOMPARE(movie.streams[1].codec, QStringLiteral("aac"));
        QCOMPARE(movie.streams[2].codec, QStringLiteral("aac"));
        for (int track : { 1, 2 }) {
            QCOMPARE(movie.streams[track].sampleRate, 48000);
            QCOMPARE(movie.streams[track].channels, 2);
        }
        const auto microphone = MovieProbe::audio(result.path, 0);
        const auto system = MovieProbe::audio(result.path, 1);
        // The sound lasts as long as the movie, within a frame or two.
        for (const auto &track : { microphone, system })
            QVERIFY2(std::abs(track.size() / 48000.0 - movie.videoDuration) < 0.12,
                qPrintable(QStringLiteral("%1 s of sound, %2 s of video")
                               .arg(track.size() / 48000.0)
                               .arg(movie.videoDuration)));
        // Checked in both directions: each track must be ruled by its own tone, which fails if the
        // tracks are swapped or one source leaks strongly into the other.
        QVERIFY(MovieProbe::tonePower(microphone, 440) > 100 * MovieProbe::tonePower(microphone, 1500));
        QVERIFY(MovieProbe::tonePower(system, 1500) > 100 * MovieProbe::tonePower(system, 440));

        // Packets are compared rather than pictures, so encoding the video again during the mix
        // would show up even if it looked the same.
        const QStringList videoBefore = MovieProbe::videoPackets(result.path);
        QVERIFY(!videoBefore.isEmpty());
        const auto mixError = AudioMixdown::mixToOneTrack(result.path, 1);
        QVERIFY2(!mixError, mixError ? qPrintable(mixError->description()) : "");
        const MovieProbe mixed = MovieProbe::read(result.path);
        QCOMPARE(mixed.streams.size(), 2);
        QCOMPARE(mixed.streams[1].codec, QStringLiteral("aac"));
        QCOMPARE(mixed.streams[1].channels, 1);
        QCOMPARE(mixed.streams[1].sampleRate, 48000);
        QCOMPARE(MovieProbe::videoPackets(result.path), videoBefore);
        const auto both = MovieProbe::audio(result.path, 0);
        // A mix may turn both tones down to make room for their sum. A fifth of what a tone had in
        // its own track still proves that it is there.
        QVERIFY(MovieProbe::tonePower(both, 440) > 0.2 * MovieProbe::tonePower(microphone, 440));
        QVERIFY(MovieProbe::tonePower(both, 1500) > 0.2 * MovieProbe::tonePower(system, 1500));
        // Only the movie is left in its folder: the mix took its place.
        const QStringList left = QFileInfo(result.path).dir().entryList({ QStringLiteral("Framewright-mix-*") });
        QVERIFY(left.isEmpty());
        QVERIFY(!session->removeOutputFile());
    }

    void aFailedMixLeavesTheMovie()
    {
        IsolatedEnvironment env;
        const QString path = env.tempDir() + QStringLiteral("/not-a-movie.mp4");
        QDir().mkpath(env.tempDir());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a movie at all");
        file.close();
        const auto error = AudioMixdown::mixToOneTrack(path, 2);
        QVERIFY(error);
        QVERIFY(error->description().startsWith(
            QLatin1String("Lumatrope could not mix the microphone and system audio into one track.\n\n")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a movie at all"));
        // The one file is the movie itself, so the failed mix has left no temporary file beside
        // it.
        QCOMPARE(QDir(env.tempDir()).entryList(QDir::Files).size(), 1);
    }

    // The microphone's module goes away mid-take: the take records on, the signal fires, the device
    // watch reports the source gone.
    void losingTheMicrophoneMidTake()
    {
        IsolatedEnvironment env;
        // Looked up before the take, because unload-module needs the number the server gave when
        // the module was loaded.
        const QString module = microphoneModule();
        QVERIFY(!module.isEmpty());
        PulseDeviceWatcher watcher;
        QVERIFY(watcher.isWatching());
        QSignalSpy removed(&watcher, &PulseDeviceWatcher::sourceRemoved);
        QSignalSpy changed(&watcher, &PulseDeviceWatcher::sourcesChanged);

        RecordingOptions options = videoOptions(30);
        options.microphone = harnessMicrophone;
        Tone microphoneTone(QStringLiteral("fw_mic_sink"), 440);
        auto session = make(options);
        QVERIFY(session);
        QSignalSpy lost(session.get(), &RecordingSession::microphoneLost);
        QVERIFY(!session->start());
        waitFor(600);
        // Takes the source off the server while the session is recording from it, much as
        // unplugging a device would.
        pactl({ QStringLiteral("unload-module"), module });
        QVERIFY(lost.wait(5000));
        QCOMPARE(lost.first().first().toString(), harnessMicrophone.name);
        // The session's signal and the watcher's have no fixed order. Polling passes at once if
        // the removal has already been reported.
        QTRY_VERIFY(!removed.isEmpty());
        QCOMPARE(removed.first().first().toByteArray(), QByteArrayLiteral("fw_mic"));
        // Not polled: sourcesChanged must have arrived by the time the removal is seen.
        QVERIFY(!changed.isEmpty());
        waitFor(600);
        const auto result = stopAndWait(*session);
        // The microphone is loaded and made the default again before the movie is checked, so a
        // failed check below does not leave the server without it.
        pactl({ QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
            QStringLiteral("source_name=fw_mic"), QStringLiteral("master=fw_mic_sink.monitor"),
            QStringLiteral("source_properties=device.description=Microphone") });
        pactl({ QStringLiteral("set-default-source"), QStringLiteral("fw_mic") });
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");
        // The video went on; whether the microphone's track holds anything depends on what the
        // source delivered before it vanished.
        const MovieProbe movie = MovieProbe::read(result.path);
        QVERIFY(!movie.streams.isEmpty());
        QCOMPARE(movie.streams[0].codec, QStringLiteral("h264"));
        // About 600 ms before the loss and 600 ms after it make 1.2 s, so more than one second
        // means the recording went on past the loss.
        QVERIFY(movie.videoDuration > 1.0);
        QVERIFY(!session->removeOutputFile());
    }

    void aMissingMicrophoneIsRefused()
    {
        IsolatedEnvironment env;
        RecordingOptions options = videoOptions(30);
        options.microphone = CaptureDevice { QStringLiteral("unplugged"), QStringLiteral("USB Microphone") };
        const auto screen = ScreenList::current().value(0);
        // Calls create() directly, since make() would reduce the error to null. The refusal comes
        // before any start(), and its text uses the device's name, not its id.
        auto created = ScreenRecordingSession::create(CaptureRegion(screen.displayID, QRectF(windowArea)), options);
        QVERIFY(std::holds_alternative<RecordingError>(created));
        const RecordingError error = std::get<RecordingError>(created);
        QCOMPARE(error.kind(), RecordingError::Kind::cannotAddAudio);
        QVERIFY(error.reason().contains(QLatin1String("Lumatrope could not record from USB Microphone.")));
    }
};

QTEST_MAIN(ScreenRecordingDesktopTest)
#include "tst_screenrecording_desktop.moc"
