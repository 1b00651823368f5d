#include "Platform/Media/MovieWriter.h"
#include "Platform/Recording/ScreenRecordingSession.h"
#include "Platform/StandIns/SteppingGrabber.h"
#include "Support/IsolatedEnvironment.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Where each stream of a movie begins and ends, and the file's own length, as FFmpeg reads them.
struct Spans
{
    struct Stream
    {
        QString type;
        double start = 0;
        double end = 0;
    };
    QList<Stream> streams;
    double start = 0;
    double duration = 0;

    static Spans read(const QString &path)
    {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
                QStringLiteral("-show_entries"),
                QStringLiteral("stream=codec_type,start_time,duration:format=start_time,duration"), path });
        probe.waitForFinished(60000);
        const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
        const auto number
            = [](const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString().toDouble(); };
        Spans spans;
        const QJsonObject format = root.value(QStringLiteral("format")).toObject();
        spans.start = number(format, "start_time");
        spans.duration = number(format, "duration");
        for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject s = value.toObject();
            const double start = number(s, "start_time");
            spans.streams.append(
                { s.value(QStringLiteral("codec_type")).toString(), start, start + number(s, "duration") });
        }
        return spans;
    }
};

const CaptureDevice harnessMicrophone { QStringLiteral("fw_mic"), QStringLiteral("Microphone") };

} // namespace

// A take's movie lasts as long as the take, from its first frame to the stop: the picture, the file
// and every sound track, none of them longer or later by more than a frame. The AAC encoder's lead-in
// before time zero once moved the whole movie a lead-in later (21 ms), the last frame could land more
// than a frame past the stop, and the take was announced only once its first frame was encoded.
class TakeSpanDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<RecordingSession::Result>(); }

    // The first frame is time zero as soon as it is grabbed, and the take is shown to run from then:
    // an encoder that takes its time over that frame (the first of a take is the slowest) must not
    // hold the announcement back, or the movie holds time the take was not yet shown to have.
    void theTakeIsShownBeforeItsFirstFrameIsEncoded()
    {
        IsolatedEnvironment env;
        std::atomic<bool> shown { false };
        std::atomic<bool> encoderHeld { false };
        MovieWriter::setBeforeFrameHookForTesting([&] {
            encoderHeld = true;
            const QDeadlineTimer held(10000);
            while (!shown && !held.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        RecordingOptions options(RecordingSettings(), RecordingFormat::video, nullptr);
        options.fps = 30;
        auto grabber = std::make_shared<SteppingGrabber>();
        auto created = ScreenRecordingSession::create({ QRect(0, 0, 320, 240), QSize(320, 240) }, options, grabber);
        auto *made = std::get_if<std::unique_ptr<ScreenRecordingSession>>(&created);
        QVERIFY(made);
        ScreenRecordingSession &session = **made;
        QSignalSpy began(&session, &RecordingSession::began);
        QVERIFY(!session.start());
        const bool announced = began.wait(5000);
        shown = true;
        QSignalSpy finished(&session, &RecordingSession::finished);
        session.stop(false);
        QVERIFY(finished.wait(30000));
        MovieWriter::setBeforeFrameHookForTesting({});
        QVERIFY2(announced, encoderHeld ? "the take was not shown while its first frame was being encoded" : "");
        const auto result = finished.first().first().value<RecordingSession::Result>();
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");
        QVERIFY(!session.removeOutputFile());
    }

    void theMovieLastsAsLongAsTheTake_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("systemAudio");
        QTest::newRow("60 fps, system audio") << 60 << QSize(640, 360) << false << true;
        QTest::newRow("60 fps, large, no sound") << 60 << QSize(1920, 1080) << false << false;
        QTest::newRow("30 fps, microphone and system audio") << 30 << QSize(320, 240) << true << true;
        QTest::newRow("24 fps, microphone") << 24 << QSize(320, 240) << true << false;
    }
    void theMovieLastsAsLongAsTheTake()
    {
        QFETCH(int, fps);
        QFETCH(QSize, size);
        QFETCH(bool, microphone);
        QFETCH(bool, systemAudio);
        IsolatedEnvironment env;
        RecordingOptions options(RecordingSettings(), RecordingFormat::video, nullptr);
        options.fps = fps;
        options.captureSystemAudio = systemAudio;
        if (microphone)
            options.microphone = harnessMicrophone;
        auto grabber = std::make_shared<SteppingGrabber>();
        auto created = ScreenRecordingSession::create({ QRect(QPoint(0, 0), size), size }, options, grabber);
        auto *made = std::get_if<std::unique_ptr<ScreenRecordingSession>>(&created);
        QVERIFY(made);
        ScreenRecordingSession &session = **made;
        QSignalSpy began(&session, &RecordingSession::began);
        QVERIFY(!session.start());
        QVERIFY(began.wait(30000));
        const QDeadlineTimer take(2000);
        QVERIFY(QTest::qWaitFor([&] { return take.hasExpired(); }, 10000));
        QSignalSpy finished(&session, &RecordingSession::finished);
        // The session reads its clock inside stop(): on a busy machine that is later than a read
        // before the call, so the take ended somewhere between the two reads.
        const qint64 stopBeforeNs = SteppingGrabber::nanoseconds(ScreenRecordingSession::now());
        session.stop(false);
        const qint64 stopAfterNs = SteppingGrabber::nanoseconds(ScreenRecordingSession::now());
        QVERIFY(finished.wait(30000));
        const auto result = finished.first().first().value<RecordingSession::Result>();
        QVERIFY2(!result.error, result.error ? qPrintable(result.error->description()) : "");

        const double frame = 1.0 / fps;
        const qint64 firstNs = grabber->firstGrabNs.load();
        QVERIFY(firstNs > 0);
        const double shortest = double(stopBeforeNs - firstNs) / 1e9;
        const double longest = double(stopAfterNs - firstNs) / 1e9;

        const Spans movie = Spans::read(result.path);
        QCOMPARE(movie.streams.size(), 1 + int(microphone) + int(systemAudio));
        const auto expectStart = [&](double value, const QString &what) {
            return std::abs(value) <= frame ? QString()
                                            : QStringLiteral("%1 is %2 s where it should be 0").arg(what).arg(value);
        };
        const auto expectEnd = [&](double value, const QString &what) {
            return value >= shortest - frame && value <= longest + frame
                ? QString()
                : QStringLiteral("%1 is %2 s where the take lasted %3–%4 s")
                      .arg(what)
                      .arg(value)
                      .arg(shortest)
                      .arg(longest);
        };
        QString wrong = expectStart(movie.start, QStringLiteral("the file's start"));
        if (wrong.isEmpty())
            wrong = expectEnd(movie.duration, QStringLiteral("the file's length"));
        const Spans::Stream &video = movie.streams.first();
        QCOMPARE(video.type, QStringLiteral("video"));
        if (wrong.isEmpty())
            wrong = expectStart(video.start, QStringLiteral("the picture's start"));
        if (wrong.isEmpty())
            wrong = expectEnd(video.end, QStringLiteral("the picture's end"));
        for (qsizetype i = 1; i < movie.streams.size() && wrong.isEmpty(); ++i) {
            const Spans::Stream &sound = movie.streams[i];
            QCOMPARE(sound.type, QStringLiteral("audio"));
            wrong = expectStart(sound.start, QStringLiteral("sound track %1's start").arg(i));
            if (wrong.isEmpty() && sound.end > video.end + frame)
                wrong = QStringLiteral("sound track %1 ends at %2 s, after the picture's %3 s")
                            .arg(i)
                            .arg(sound.end)
                            .arg(video.end);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(!session.removeOutputFile());
    }
};

QTEST_MAIN(TakeSpanDesktopTest)
#include "tst_takespan_desktop.moc"
