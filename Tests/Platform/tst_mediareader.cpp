#include "FramewrightCore/Gif/GIFEncoder.h"
#include "FramewrightCore/Imaging/HeifWriter.h"
#include "Platform/Media/MediaReader.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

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
    return qAbs(qRed(a) - b.red()) < 48 && qAbs(qGreen(a) - b.green()) < 48 && qAbs(qBlue(a) - b.blue()) < 48;
}

} // namespace

class MediaReaderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ffmpeg;
    MediaReader m_reader;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool ffmpeg(const QStringList &args)
    {
        QProcess process;
        process.start(m_ffmpeg, args);
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ffmpeg = QStandardPaths::findExecutable("ffmpeg");

        QVERIFY(halves(QSize(640, 400)).save(path("shot.png")));
        QVERIFY(halves(QSize(800, 600)).save(path("shot.jpg"), "JPEG", 90));
        const QByteArray heic = HeifWriter::encode(halves(QSize(512, 320)), 80);
        QVERIFY(!heic.isEmpty());
        QFile heicFile(path("shot.heic"));
        QVERIFY(heicFile.open(QIODevice::WriteOnly) && heicFile.write(heic) == heic.size());
        heicFile.close();
        // A HEIC under a name that does not say so is still read as one.
        QVERIFY(QFile::copy(path("shot.heic"), path("shot-heic.png")));

        // Three frames of 0.05, 0.2 and 0.1 s.
        auto encoder = GIFEncoder::create(path("clip.gif"), 60, 40, GIFEncoderOptions(false, 0.8));
        QVERIFY(encoder);
        for (const double delay : { 0.05, 0.2, 0.1 }) {
            const QImage frame = halves(QSize(60, 40)).convertToFormat(QImage::Format_RGBA8888);
            QVERIFY(!encoder->add(std::span<const quint8>(frame.constBits(), size_t(frame.sizeInBytes())), delay));
        }
        QVERIFY(!encoder->finish());
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("thumbnail");
        QTest::newRow("png") << "shot.png" << 0 << QSize(640, 400) << QSize(256, 160);
        QTest::newRow("jpeg") << "shot.jpg" << 0 << QSize(800, 600) << QSize(256, 192);
        QTest::newRow("heic") << "shot.heic" << 0 << QSize(512, 320) << QSize(256, 160);
        QTest::newRow("heic named png") << "shot-heic.png" << 0 << QSize(512, 320) << QSize(256, 160);
        QTest::newRow("gif") << "clip.gif" << 2 << QSize(60, 40) << QSize(60, 40);
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QSize, stored);
        QFETCH(QSize, thumbnail);
        const auto mediaKind = static_cast<LibraryMediaKind>(kind);
        const QImage picture = m_reader.thumbnail(path(name), mediaKind, 256);
        QCOMPARE(picture.size(), thumbnail);
        QVERIFY(near(picture.pixel(picture.width() / 4, picture.height() / 2), Qt::red));
        QVERIFY(near(picture.pixel(picture.width() * 3 / 4, picture.height() / 2), Qt::blue));
        const LibraryMediaInfo info = m_reader.info(path(name), mediaKind);
        QCOMPARE(info.pixelSize, std::optional<QSize>(stored));
        QCOMPARE(info.fileSize, std::optional<qint64>(QFileInfo(path(name)).size()));
        if (mediaKind == LibraryMediaKind::image)
            QVERIFY(!info.duration);
    }

    void gifDuration()
    {
        const LibraryMediaInfo info = m_reader.info(path("clip.gif"), LibraryMediaKind::gif);
        QVERIFY(info.duration);
        QVERIFY(qAbs(*info.duration - 0.35) < 0.011);
    }

    void movies()
    {
        if (m_ffmpeg.isEmpty())
            QSKIP("the ffmpeg program is not installed");
        QVERIFY(halves(QSize(320, 240)).save(path("frame.png")));
        const QString movie = path("clip.mp4");
        QVERIFY(ffmpeg({ "-v", "error", "-y", "-loop", "1", "-t", "2", "-r", "10", "-i", path("frame.png"), "-c:v",
            "libx264", "-pix_fmt", "yuv420p", movie }));
        const QString turned = path("turned.mp4");
        QVERIFY(ffmpeg({ "-v", "error", "-y", "-i", movie, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned }));

        const LibraryMediaInfo plain = m_reader.info(movie, LibraryMediaKind::movie);
        QCOMPARE(plain.pixelSize, std::optional<QSize>(QSize(320, 240)));
        QVERIFY(plain.duration && qAbs(*plain.duration - 2.0) < 0.15);
        QVERIFY(plain.fileSize && *plain.fileSize > 0);
        QCOMPARE(m_reader.thumbnail(movie, LibraryMediaKind::movie, 160).size(), QSize(160, 120));

        // The display matrix swaps width and height for facts and picture alike.
        const LibraryMediaInfo portrait = m_reader.info(turned, LibraryMediaKind::movie);
        QCOMPARE(portrait.pixelSize, std::optional<QSize>(QSize(240, 320)));
        QCOMPARE(m_reader.thumbnail(turned, LibraryMediaKind::movie, 160).size(), QSize(120, 160));
    }

    void unreadable()
    {
        QFile junk(path("junk.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture at all");
        junk.close();
        for (const auto kind : { LibraryMediaKind::image, LibraryMediaKind::gif, LibraryMediaKind::movie }) {
            QVERIFY(m_reader.thumbnail(path("junk.png"), kind, 128).isNull());
            const LibraryMediaInfo info = m_reader.info(path("junk.png"), kind);
            QVERIFY(!info.pixelSize);
            QVERIFY(!info.duration || kind == LibraryMediaKind::gif);
            QCOMPARE(info.fileSize, std::optional<qint64>(20));
        }
        const LibraryMediaInfo missing = m_reader.info(path("missing.png"), LibraryMediaKind::image);
        QCOMPARE(missing, LibraryMediaInfo {});
    }

    // A GIF's header declares a logical screen that Qt's reader decodes whole, whatever the size of the
    // first frame it reports: the size recorded is the decoded one, and a screen too large for the
    // memory is refused before it is decoded (35 bytes would otherwise cost 484 MB per thumbnail).
    void gifLogicalScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("whole");
        QTest::newRow("11000 by 11000") << QSize(11000, 11000) << QSize() << QSize();
        QTest::newRow("200 by 100") << QSize(200, 100) << QSize(64, 32) << QSize(200, 100);
    }
    void gifLogicalScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, whole);
        const auto le16 = [](int value) {
            QByteArray bytes(2, '\0');
            bytes[0] = char(value & 0xff);
            bytes[1] = char(value >> 8);
            return bytes;
        };
        // A two-colour table and one 1 by 1 frame at the top left: 35 bytes.
        const QByteArray gif = "GIF89a" + le16(screen.width()) + le16(screen.height())
            + QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10)
            + QByteArray("\x02\x02\x44\x01\x00\x3b", 6);
        QCOMPARE(gif.size(), 35);
        const QString file = path(QStringLiteral("screen-%1.gif").arg(screen.width()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(gif) == gif.size());
        out.close();

        QCOMPARE(MediaReader::imageSize(file), std::optional<QSize>(screen));
        QCOMPARE(m_reader.info(file, LibraryMediaKind::gif).pixelSize, std::optional<QSize>(screen));
        QCOMPARE(
            m_reader.thumbnail(file, LibraryMediaKind::gif, 64).size(), thumbnail.isValid() ? thumbnail : QSize(0, 0));
        QCOMPARE(MediaReader::readImage(file).size(), whole.isValid() ? whole : QSize(0, 0));
    }

    // Stitched captures reach about 80 megapixels; Qt's default bound refuses them, ours does not,
    // and Qt's bound stays as it was for every other decoder.
    void largeStitchedCapture()
    {
        const int qtLimit = QImageReader::allocationLimit();
        QVERIFY(qtLimit > 0);
        QImage tall(4000, 20000, QImage::Format_RGB32);
        QVERIFY(!tall.isNull());
        tall.fill(Qt::darkGreen);
        QPainter(&tall).fillRect(0, 10000, 4000, 10000, Qt::yellow);
        QVERIFY(tall.save(path("tall.png"), "PNG", 100));
        tall = QImage();
        const QImage thumb = m_reader.thumbnail(path("tall.png"), LibraryMediaKind::image, 512);
        QCOMPARE(thumb.size(), QSize(102, 512));
        QVERIFY(near(thumb.pixel(50, 10), Qt::darkGreen));
        QVERIFY(near(thumb.pixel(50, 500), Qt::yellow));
        QCOMPARE(m_reader.info(path("tall.png"), LibraryMediaKind::image).pixelSize,
            std::optional<QSize>(QSize(4000, 20000)));
        // Opened whole (for the editor), it is admitted too.
        QCOMPARE(MediaReader::readImage(path("tall.png")).size(), QSize(4000, 20000));
        QCOMPARE(QImageReader::allocationLimit(), qtLimit);
    }
};

QTEST_GUILESS_MAIN(MediaReaderTest)
#include "tst_mediareader.moc"
