#include "Framewright/Library/LibraryLivePreview.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The inspector's live preview on a real display: generated movies and GIFs play in a loop, the
// frames advance, a new file replaces the old one, and nothing plays for a still or with reduced
// motion. The pointer passes through it.
class LibraryLivePreviewTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_movie;
    QString m_gif;

    // One second of FFmpeg's moving test pattern.
    bool generate(const QString &path, const QStringList &codec)
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            QStringList { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10", "-t", "1" } + codec
                + QStringList { path });
        return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("ffmpeg is not installed");
        m_movie = m_dir.filePath(QStringLiteral("clip.mp4"));
        m_gif = m_dir.filePath(QStringLiteral("clip.gif"));
        QVERIFY(generate(m_movie, { "-c:v", "libx264", "-pix_fmt", "yuv420p" }));
        QVERIFY(generate(m_gif, {}));
    }

    void playsInALoop_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::newRow("movie") << QStringLiteral("clip.mp4") << int(LibraryMediaKind::movie);
        QTest::newRow("gif") << QStringLiteral("clip.gif") << int(LibraryMediaKind::gif);
    }

    void playsInALoop()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        LibraryLivePreview preview;
        preview.resize(300, 120);
        preview.QWidget::show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.show(m_dir.filePath(file), LibraryMediaKind(kind));
        QTRY_VERIFY_WITH_TIMEOUT(preview.framesShown() >= 2, 10000);
        const QImage first = preview.currentFrame();
        QTRY_VERIFY_WITH_TIMEOUT(preview.currentFrame() != first, 10000);
        // Ten frames a second for one second: more than ten frames shown means it started over.
        QTRY_VERIFY_WITH_TIMEOUT(preview.framesShown() > 12, 15000);
        QVERIFY(preview.isPlaying());
        QVERIFY(preview.testAttribute(Qt::WA_TransparentForMouseEvents));

        // The same file again plays on; another file starts afresh.
        const int shown = preview.framesShown();
        preview.show(m_dir.filePath(file), LibraryMediaKind(kind));
        QVERIFY(preview.framesShown() >= shown);
        preview.show(m_dir.filePath(file == QLatin1String("clip.gif") ? "clip.mp4" : "clip.gif"),
            kind == int(LibraryMediaKind::gif) ? LibraryMediaKind::movie : LibraryMediaKind::gif);
        QVERIFY(preview.framesShown() < shown);
        preview.stop();
        QVERIFY(!preview.isPlaying());
        QVERIFY(preview.shownPath().isEmpty());
    }

    void showsNothingForStillsOrReducedMotion()
    {
        LibraryLivePreview preview;
        preview.show(m_movie, LibraryMediaKind::image);
        QTest::qWait(300);
        QCOMPARE(preview.framesShown(), 0);
        preview.setReduceMotionSource([] { return true; });
        preview.show(m_gif, LibraryMediaKind::gif);
        QTest::qWait(300);
        QCOMPARE(preview.framesShown(), 0);
        QCOMPARE(preview.shownPath(), m_gif);
    }
};

QTEST_MAIN(LibraryLivePreviewTest)
#include "tst_librarylivepreview_desktop.moc"
