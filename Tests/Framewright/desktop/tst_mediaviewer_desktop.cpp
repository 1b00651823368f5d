#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/ProgramDriver.h"
#include "Support/SinkRecorder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ProgramDriver;

// Recordings and GIFs opened in the running program: the viewer maps, a movie plays with its sound
// once the user asks, a GIF animates by itself, and a file that is no movie is refused with an alert.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class MediaViewerDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    QTemporaryDir m_files;
    std::unique_ptr<XcbScreenGrabber> m_grabber;

    static bool makeMedia(const QStringList &arguments)
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") } + arguments);
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    }

    // Hands a file to the running program as a file manager would (a second start forwards it). A second
    // start that does not end at once has become the program itself: the first one is gone.
    bool open(const QString &path)
    {
        QProcess second;
        second.start(ProgramDriver::executable(), { path });
        if (second.waitForFinished(30000))
            return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
        second.kill();
        second.waitForFinished(5000);
        qWarning("the second start did not end; the program %s",
            m_program.state() == QProcess::NotRunning ? qPrintable(QStringLiteral("had ended with status %1, code %2")
                                                                       .arg(int(m_program.exitStatus()))
                                                                       .arg(m_program.exitCode()))
                                                      : "was still running");
        return false;
    }

    QString waitForWindow(const QString &title)
    {
        QString window;
        (void)QTest::qWaitFor(
            [&] {
                const QStringList found = windowsTitled(m_program.processId(), title);
                if (!found.isEmpty())
                    window = found.first();
                return !window.isEmpty();
            },
            20000);
        return window;
    }

    QImage grab(const QString &window) const { return m_grabber->grabWindow(window.toUInt(), false).image; }

    // Whether what the window shows keeps changing by itself.
    bool keepsChanging(const QString &window)
    {
        const QImage first = grab(window);
        return !first.isNull() && QTest::qWaitFor([&] { return grab(window) != first; }, 8000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        QVERIFY(makeMedia({ "-f", "lavfi", "-i", "testsrc=size=480x270:rate=30", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-t", "8", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
            m_files.filePath("movie.mp4") }));
        // As takes are written: in fragments, at a width no multiple of the converters' blocks.
        QVERIFY(makeMedia({ "-f", "lavfi", "-i", "testsrc=size=300x200:rate=30", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-t", "8", "-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
            m_files.filePath("take.mp4") }));
        QVERIFY(makeMedia(
            { "-f", "lavfi", "-i", "testsrc=size=200x150:rate=10", "-t", "2", m_files.filePath("loop.gif") }));
        QVERIFY(startProgram(m_program));
        QVERIFY(QTest::qWaitFor([this] { return !visibleWindows(m_program.processId()).isEmpty(); }, 20000));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aMoviePlaysWithItsSoundWhenAsked_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("a movie") << QStringLiteral("movie.mp4");
        QTest::newRow("a take") << QStringLiteral("take.mp4");
    }
    void aMoviePlaysWithItsSoundWhenAsked()
    {
        QFETCH(QString, file);
        SinkRecorder sink;
        QVERIFY(sink.start());
        QVERIFY(open(m_files.filePath(file)));
        const QString window = waitForWindow(QStringLiteral("Recording"));
        QVERIFY(!window.isEmpty());
        // Opened from the library, a movie waits for the user.
        QTRY_VERIFY_WITH_TIMEOUT(sink.recordedBytes() > 48000, 10000);
        QCOMPARE(sink.peak(), 0);

        // Space plays; pressed again only when the first press did not reach the window.
        bool playing = false;
        for (int attempt = 0; attempt < 3 && !playing; ++attempt) {
            QVERIFY(xdotool({ "windowactivate", "--sync", window }));
            QVERIFY(xdotool({ "key", "--clearmodifiers", "space" }));
            playing = keepsChanging(window);
        }
        QVERIFY(playing);
        QTRY_VERIFY_WITH_TIMEOUT(sink.peak() > 1000, 10000);

        QVERIFY(xdotool({ "key", "ctrl+w" }));
        QTRY_VERIFY_WITH_TIMEOUT(windowsTitled(m_program.processId(), QStringLiteral("Recording")).isEmpty(), 10000);
    }

    // Before Play the viewer shows the movie's first frame, not a black picture, and the movie keeps
    // the name of its file in the library.
    void theFirstFrameShowsBeforePlay()
    {
        QVERIFY(QFile::copy(m_files.filePath("movie.mp4"), m_files.filePath("Team call.mp4")));
        QVERIFY(open(m_files.filePath("Team call.mp4")));
        const QString window = waitForWindow(QStringLiteral("Recording"));
        QVERIFY(!window.isEmpty());
        // testsrc's first frame is bright colour bars: most of the picture is far from black.
        const auto brightShare = [&] {
            const QImage shown = grab(window);
            if (shown.isNull())
                return 0.0;
            int bright = 0;
            int all = 0;
            for (int y = shown.height() / 8; y < shown.height() * 5 / 8; y += 4) {
                for (int x = 0; x < shown.width(); x += 4) {
                    ++all;
                    bright += qGray(shown.pixel(x, y)) > 60;
                }
            }
            return all ? double(bright) / all : 0.0;
        };
        QVERIFY2(QTest::qWaitFor([&] { return brightShare() > 0.3; }, 10000),
            qPrintable(QStringLiteral("%1 of the picture is lit").arg(brightShare())));
        bool named = false;
        for (const LibraryItem &item : records())
            named = named || (item.captureFileName && item.captureFileName->stem == QLatin1String("Team call"));
        QVERIFY(named);
        QVERIFY(xdotool({ "windowactivate", "--sync", window }));
        QVERIFY(xdotool({ "key", "ctrl+w" }));
        QTRY_VERIFY_WITH_TIMEOUT(windowsTitled(m_program.processId(), QStringLiteral("Recording")).isEmpty(), 10000);
    }

    // A GIF of 35 bytes that declares 11000 by 11000 pixels is refused with an alert, not stored and
    // not played: the program's memory stays where it was.
    void aGifThatAsksTooMuchIsRefused()
    {
        const qsizetype before = records().size();
        const qint64 residentBefore = residentKilobytes(m_program.processId());
        QByteArray gif("GIF89a\xf8\x2a\xf8\x2a", 10);
        gif += QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10)
            + QByteArray("\x02\x02\x44\x01\x00\x3b", 6);
        QFile bomb(m_files.filePath("bomb.gif"));
        QVERIFY(bomb.open(QIODevice::WriteOnly) && bomb.write(gif) == gif.size());
        bomb.close();
        QVERIFY(open(bomb.fileName()));
        QStringList shown;
        QVERIFY(QTest::qWaitFor([&] { return !(shown = alerts(m_program.processId())).isEmpty(); }, 20000));
        QVERIFY(windowsTitled(m_program.processId(), QStringLiteral("GIF")).isEmpty());
        QCOMPARE(records().size(), before);
        QVERIFY2(residentKilobytes(m_program.processId()) < residentBefore + 200 * 1024,
            qPrintable(QStringLiteral("%1 kB after, %2 kB before")
                           .arg(residentKilobytes(m_program.processId()))
                           .arg(residentBefore)));
        QVERIFY(dismiss(shown.first()));
        QTRY_VERIFY_WITH_TIMEOUT(alerts(m_program.processId()).isEmpty(), 10000);
    }

    void aGifAnimatesByItself()
    {
        QVERIFY(open(m_files.filePath("loop.gif")));
        const QString window = waitForWindow(QStringLiteral("GIF"));
        QVERIFY(!window.isEmpty());
        QVERIFY(keepsChanging(window));
    }

    void aFileThatIsNoMovieIsRefused()
    {
        QFile broken(m_files.filePath("broken.mp4"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        QVERIFY(open(broken.fileName()));
        QStringList shown;
        QVERIFY(QTest::qWaitFor([&] { return !(shown = alerts(m_program.processId())).isEmpty(); }, 20000));
        QVERIFY(windowsTitled(m_program.processId(), QStringLiteral("Recording")).isEmpty());
        QVERIFY(dismiss(shown.first()));
        QTRY_VERIFY_WITH_TIMEOUT(alerts(m_program.processId()).isEmpty(), 10000);
    }
};

QTEST_MAIN(MediaViewerDesktopTest)
#include "tst_mediaviewer_desktop.moc"
