// The space-bar preview of a movie in the running program's library: the movie plays in it, so what
// the preview shows keeps changing, and Escape closes it.

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/ProgramDriver.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ProgramDriver;

class LibraryMoviePreviewTest : public QObject
{
    Q_OBJECT

    QProcess m_program;
    QTemporaryDir m_files;
    std::unique_ptr<XcbScreenGrabber> m_grabber;

    QImage grab(const QRect &area) const { return m_grabber->grabArea(area, false).image; }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        QVERIFY(markSetupShown());
        QVERIFY(markCoachTipsShown());
        // A movie whose every frame differs from the one before (the test picture's counter and
        // moving parts), long enough to be still playing while the test looks.
        const QString movie = m_files.filePath(QStringLiteral("clip.mp4"));
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY2(!ffmpeg.isEmpty(), "the ffmpeg program makes the test's movie");
        QProcess make;
        make.start(ffmpeg,
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=480x270:rate=25:duration=30", "-c:v", "libx264",
                "-pix_fmt", "yuv420p", movie });
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare());
        QVERIFY(store.addMediaFile(
            movie, std::nullopt, LibraryCaptureSource::recording, std::nullopt, QDateTime::currentDateTime()));
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase() { endProgram(m_program); }

    void theMoviePlaysInTheSpaceBarPreview()
    {
        const qint64 pid = m_program.processId();
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(pid, QStringLiteral("All Captures")).isEmpty(), 30000);
        const QString library = windowsTitled(pid, QStringLiteral("All Captures")).first();
        QVERIFY(activate(library));
        const std::optional<QRect> frame = windowGeometry(library);
        QVERIFY(frame);
        // The grid's one tile, beside the sidebar and below the toolbar and the day's heading.
        QVERIFY(clickAt(frame->topLeft() + QPoint(440, 220)));
        const QStringList before = visibleWindows(pid);
        QVERIFY(pressKeys(QStringLiteral("space")));
        QString preview;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &window : visibleWindows(pid)) {
                    if (!before.contains(window))
                        preview = window;
                }
                return !preview.isEmpty();
            }(),
            10000);
        std::optional<QRect> shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = windowGeometry(preview)) && shown->width() > 200, 10000);
        // The middle of the picture, clear of the player's control bar along its bottom.
        const QRect middle(shown->center() - QPoint(shown->width() / 4, shown->height() / 4),
            QSize(shown->width() / 2, shown->height() / 3));
        QImage last = grab(middle);
        for (int change = 0; change < 3; ++change) {
            QImage now;
            QVERIFY2(QTest::qWaitFor([&] { return (now = grab(middle)) != last; }, 10000),
                qPrintable(QStringLiteral("the picture stood still after %1 changes").arg(change)));
            last = now;
        }
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(pid).contains(preview), 10000);
    }
};

QTEST_MAIN(LibraryMoviePreviewTest)
#include "tst_librarymoviepreview_desktop.moc"
