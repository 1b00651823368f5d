#include "Platform/Media/FfmpegFirstFrameReader.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Red on the left half, blue on the right.
QImage halves(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

bool near(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) < 40 && qAbs(qGreen(a) - b.green()) < 40 && qAbs(qBlue(a) - b.blue()) < 40;
}

} // namespace

class FirstFrameTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ffmpeg;

    // Encodes the picture as the only frame source of a file made by the ffmpeg program.
    QString encode(const QImage &picture, const QString &name, const QStringList &options)
    {
        const QString source = m_dir.filePath(name + ".png");
        if (!picture.save(source))
            return {};
        const QString out = m_dir.filePath(name);
        QStringList args { "-v", "error", "-y", "-loop", "1", "-t", "0.5", "-r", "10", "-i", source };
        args += options;
        args << out;
        return run(args) ? out : QString();
    }

    bool run(const QStringList &args)
    {
        QProcess ffmpeg;
        ffmpeg.start(m_ffmpeg, args);
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    }

    void fitted_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("small stays") << QSize(1600, 900) << 0 << QSize(1600, 900);
        QTest::newRow("wide") << QSize(3200, 1000) << 0 << QSize(1600, 500);
        QTest::newRow("thin") << QSize(4000, 3) << 0 << QSize(1600, 1);
        QTest::newRow("turned") << QSize(3200, 1000) << 90 << QSize(500, 1600);
        QTest::newRow("upside down") << QSize(640, 480) << 180 << QSize(640, 480);
        QTest::newRow("empty") << QSize(0, 10) << 0 << QSize();
    }
    void fitted()
    {
        QFETCH(QSize, size);
        QFETCH(int, rotation);
        QFETCH(QSize, fitted);
        QCOMPARE(FirstFrameGeometry::fittedSize(size, rotation, 1600), fitted);
    }

    void rotations()
    {
        // The display matrix's angle is counter-clockwise; the upright turn is its opposite.
        QCOMPARE(FirstFrameGeometry::uprightRotation(0), 0);
        QCOMPARE(FirstFrameGeometry::uprightRotation(-90), 90);
        QCOMPARE(FirstFrameGeometry::uprightRotation(90), 270);
        QCOMPARE(FirstFrameGeometry::uprightRotation(180), 180);
        QCOMPARE(FirstFrameGeometry::uprightRotation(-180), 180);
        QCOMPARE(FirstFrameGeometry::uprightRotation(-89.6), 90);
        QCOMPARE(FirstFrameGeometry::uprightRotation(qQNaN()), 0);
    }

    void files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<bool>("turned");
        const QStringList h264 { "-c:v", "libx264", "-pix_fmt", "yuv420p" };
        QTest::newRow("mp4") << "movie.mp4" << h264 << QSize(64, 32) << false;
        QTest::newRow("mp4 turned") << "turned.mp4" << h264 << QSize(32, 64) << true;
        QTest::newRow("gif, capital extension") << "anim.GIF" << QStringList { "-f", "gif" } << QSize(64, 32) << false;
        QTest::newRow("movie under another name")
            << "movie.bin" << (h264 + QStringList { "-f", "matroska" }) << QSize(64, 32) << false;
    }
    void files()
    {
        if (m_ffmpeg.isEmpty())
            QSKIP("the ffmpeg program is needed to make the test files");
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(QSize, shown);
        QFETCH(bool, turned);
        QString path = encode(halves(QSize(64, 32)), name, options);
        QVERIFY(!path.isEmpty());
        if (turned) {
            // The display matrix is written when the stream is copied with a rotation tag.
            const QString copy = m_dir.filePath("copy-" + name);
            QVERIFY(run({ "-v", "error", "-y", "-i", path, "-c", "copy", "-metadata:s:v:0", "rotate=90", copy }));
            path = copy;
        }
        const QImage frame = FfmpegFirstFrameReader().firstFrame(path, 1600);
        QCOMPARE(frame.size(), shown);
        if (!turned) {
            QVERIFY(near(frame.pixel(8, 16), Qt::red));
            QVERIFY(near(frame.pixel(56, 16), Qt::blue));
        } else {
            // Shown as the ffmpeg program shows it: a quarter turn counter-clockwise, the left half below.
            QVERIFY(near(frame.pixel(16, 8), Qt::blue));
            QVERIFY(near(frame.pixel(16, 56), Qt::red));
        }
        // The size limit applies to the longer side.
        QCOMPARE(FfmpegFirstFrameReader().firstFrame(path, 16).size(), turned ? QSize(8, 16) : QSize(16, 8));
    }

    void unreadable()
    {
        QVERIFY(FfmpegFirstFrameReader().firstFrame(m_dir.filePath("missing.mp4"), 1600).isNull());
        const QString junk = m_dir.filePath("junk.mp4");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(FfmpegFirstFrameReader().firstFrame(junk, 1600).isNull());
        // A still picture is a file FFmpeg can read too; only its first frame matters.
        const QString png = m_dir.filePath("still.png");
        QVERIFY(halves(QSize(20, 10)).save(png));
        QCOMPARE(FfmpegFirstFrameReader().firstFrame(png, 1600).size(), QSize(20, 10));
    }
};

QTEST_GUILESS_MAIN(FirstFrameTest)
#include "tst_firstframe.moc"
