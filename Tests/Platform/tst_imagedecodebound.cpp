#include "Platform/Media/ImageDecodeBound.h"
#include "Platform/Media/MediaReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void putBigEndian(QByteArray &bytes, qsizetype at, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char(value >> (8 * (width - 1 - i)));
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real file whose header declares another size: what a hostile file does.
QByteArray declaring(const QByteArray &format, const QSize &declared)
{
    if (format == "gif") {
        // A two-colour table and one 1 by 1 frame at the top left: 35 bytes.
        QByteArray gif = QByteArray("GIF89a") + QByteArray(4, '\0')
            + QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10)
            + QByteArray("\x02\x02\x44\x01\x00\x3b", 6);
        gif[6] = char(declared.width() & 0xff);
        gif[7] = char(declared.width() >> 8);
        gif[8] = char(declared.height() & 0xff);
        gif[9] = char(declared.height() >> 8);
        return gif;
    }
    if (format == "png") {
        // IHDR follows the signature: length, "IHDR", width, height, …, CRC over type and data.
        QByteArray png = encoded(QSize(16, 16), "PNG");
        putBigEndian(png, 16, quint32(declared.width()), 4);
        putBigEndian(png, 20, quint32(declared.height()), 4);
        putBigEndian(png, 29, crc32(QByteArrayView(png).sliced(12, 17)), 4);
        return png;
    }
    // JPEG: the frame header (SOF0) holds the height, then the width.
    QByteArray jpeg = encoded(QSize(16, 16), "JPEG");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    putBigEndian(jpeg, frame + 5, quint32(declared.height()), 2);
    putBigEndian(jpeg, frame + 7, quint32(declared.width()), 2);
    return jpeg;
}

} // namespace

// Every picture from outside goes through one bound, read from its header before anything is decoded:
// a few bytes can declare gigabytes of pixels.
class ImageDecodeBoundTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void headers_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("refused");
        QTest::newRow("GIF 11000 x 11000") << QByteArray("gif") << QSize(11000, 11000) << true;
        QTest::newRow("GIF 8000 x 8000, past the whole-decode bound") << QByteArray("gif") << QSize(8000, 8000) << true;
        QTest::newRow("GIF 200 x 100") << QByteArray("gif") << QSize(200, 100) << false;
        QTest::newRow("PNG 100000 x 100000") << QByteArray("png") << QSize(100000, 100000) << true;
        QTest::newRow("PNG 12000 x 9000") << QByteArray("png") << QSize(12000, 9000) << true;
        QTest::newRow("JPEG 60000 x 60000") << QByteArray("jpg") << QSize(60000, 60000) << true;
        QTest::newRow("JPEG 65500 x 2000") << QByteArray("jpg") << QSize(65500, 2000) << true;
    }
    void headers()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, declared);
        QFETCH(bool, refused);
        const QString path = write(QStringLiteral("declared-%1x%2.%3")
                                       .arg(declared.width())
                                       .arg(declared.height())
                                       .arg(QString::fromLatin1(format)),
            declaring(format, declared));
        QVERIFY(!path.isEmpty());
        QCOMPARE(MediaReader::imageSize(path), std::optional<QSize>(declared));

        for (const int side : { 0, 256 }) {
            QString error;
            const QImage read = MediaReader::readImage(path, side, &error);
            QCOMPARE(read.isNull(), refused);
            if (refused) {
                QVERIFY2(error.contains(
                             QStringLiteral("declares %1 × %2 pixels").arg(declared.width()).arg(declared.height())),
                    qPrintable(error));
            }
        }
        if (format == "gif") {
            QString error;
            std::unique_ptr<QMovie> movie(ImageDecodeBound::movie(path, nullptr, &error));
            QCOMPARE(!movie, refused);
            QCOMPARE(error.isEmpty(), !refused);
            if (movie) {
                QVERIFY(movie->jumpToFrame(0));
                QCOMPARE(movie->currentImage().size(), declared);
            }
        }
    }

    // Ordinary pictures are read as they are.
    void ordinaryPictures_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << QByteArray("PNG");
        QTest::newRow("JPEG") << QByteArray("JPEG");
    }
    void ordinaryPictures()
    {
        QFETCH(QByteArray, format);
        const QString path = write(QStringLiteral("ordinary.") + QString::fromLatin1(format).toLower(),
            encoded(QSize(64, 48), format.constData()));
        QString error;
        QCOMPARE(MediaReader::readImage(path, 0, &error).size(), QSize(64, 48));
        QVERIFY(error.isEmpty());
        QCOMPARE(MediaReader::readImage(path, 32, &error).size(), QSize(32, 24));
    }

    // A file that is not a picture, or nothing at all, says so.
    void unreadable()
    {
        QString error;
        QVERIFY(MediaReader::readImage(write(QStringLiteral("noise.png"), QByteArray(300, 'x')), 0, &error).isNull());
        QVERIFY(!error.isEmpty());
        std::unique_ptr<QMovie> movie(
            ImageDecodeBound::movie(m_dir.filePath(QStringLiteral("missing.gif")), nullptr, &error));
        QVERIFY(!movie);
        QVERIFY(!error.isEmpty());
    }

    // A stitched capture of 80 megapixels is ours and opens whole, while Qt's own limit for every other
    // decoder of the process stays as Qt set it.
    void ourLargestCapturesOpenWithoutRaisingQtsLimit()
    {
        const int limit = QImageReader::allocationLimit();
        QImage tall(4000, 20000, QImage::Format_RGB32);
        tall.fill(Qt::darkGreen);
        QPainter(&tall).fillRect(0, 10000, 4000, 10000, Qt::yellow);
        const QString path = m_dir.filePath(QStringLiteral("tall.png"));
        QVERIFY(tall.save(path, "PNG", 100));
        tall = QImage();
        QVERIFY(qint64(4000) * 20000 * 4 > qint64(limit) << 20);
        const QImage whole = MediaReader::readImage(path);
        QCOMPARE(whole.size(), QSize(4000, 20000));
        QCOMPARE(whole.pixel(10, 19990), QColor(Qt::yellow).rgb());
        QCOMPARE(QImageReader::allocationLimit(), limit);
        // Outside our reader, Qt's limit still refuses it.
        QVERIFY(QImageReader(path).read().isNull());
    }
};

QTEST_MAIN(ImageDecodeBoundTest)
#include "tst_imagedecodebound.moc"
