#include "Platform/Process/LargeImageMemory.h"

#include <QColorSpace>
#include <QTest>

// Copies of grabs in memory that is kept for the next one: the copy must be the picture, and the
// memory must be reused, bounded and given back.
class LargeImageMemoryTest : public QObject
{
    Q_OBJECT

    static QImage picture(int width, int height, QImage::Format format = QImage::Format_RGB32)
    {
        QImage image(width, height, format);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = quint32(x * 2654435761u ^ y * 40503u) | 0xff000000u;
        }
        return image;
    }

private Q_SLOTS:
    void init() { LargeImageMemory::releaseKept(); }
    void cleanup()
    {
        LargeImageMemory::setKeptAfterCopy(std::chrono::seconds(2));
        LargeImageMemory::releaseKept();
    }

    void theCopyIsThePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("4K") << QSize(3840, 2160) << QImage::Format_RGB32;
        QTest::newRow("odd width, alpha") << QSize(1999, 1201) << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("small") << QSize(64, 48) << QImage::Format_RGB32;
    }
    void theCopyIsThePicture()
    {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        QImage source = picture(size.width(), size.height(), format);
        source.setDevicePixelRatio(2);
        source.setColorSpace(QColorSpace::SRgb);
        const QImage copied = LargeImageMemory::copy(source);
        QCOMPARE(copied, source);
        QVERIFY(copied.constBits() != source.constBits());
        QCOMPARE(copied.devicePixelRatio(), 2.0);
        QCOMPARE(copied.colorSpace(), QColorSpace(QColorSpace::SRgb));
        // A copy that is written to keeps its own pixels.
        QImage written = copied;
        written.setPixel(0, 0, 0xff123456);
        QVERIFY(written != copied);
    }

    void letGoMemoryServesTheNextCopyUntilReleased()
    {
        const QImage first = picture(3840, 2160);
        {
            const QImage copied = LargeImageMemory::copy(first);
            QCOMPARE(LargeImageMemory::keptBytes(), std::size_t(0));
        }
        const std::size_t kept = LargeImageMemory::keptBytes();
        QVERIFY(kept >= std::size_t(first.sizeInBytes()));
        // A smaller picture fits in the same memory.
        const QImage area = picture(2000, 1200);
        {
            const QImage copied = LargeImageMemory::copy(area);
            QCOMPARE(LargeImageMemory::keptBytes(), std::size_t(0));
            QCOMPARE(copied, area);
        }
        QCOMPARE(LargeImageMemory::keptBytes(), kept);
        LargeImageMemory::releaseKept();
        QCOMPARE(LargeImageMemory::keptBytes(), std::size_t(0));
    }

    void atMostTwoAreKeptTheLargestFirst()
    {
        {
            const QImage small = LargeImageMemory::copy(picture(1000, 1000));
            const QImage large = LargeImageMemory::copy(picture(3840, 2160));
            const QImage middle = LargeImageMemory::copy(picture(2000, 1200));
        }
        const std::size_t kept = LargeImageMemory::keptBytes();
        // The 1000 x 1000 one (4 MB) went: what is left holds the 4K and the 2000 x 1200 pictures.
        QVERIFY(kept >= std::size_t(3840 * 2160 * 4 + 2000 * 1200 * 4));
        QVERIFY(kept < std::size_t(3840 * 2160 * 4 + 2000 * 1200 * 4 + 1000 * 1000 * 4));
    }

    // Once the run of grabs is over, a picture let go (a card closed a minute later) gives its memory
    // back at once: no trim follows to release it.
    void memoryLetGoLongAfterTheLastCopyIsNotKept()
    {
        LargeImageMemory::setKeptAfterCopy(std::chrono::milliseconds(0));
        {
            const QImage copied = LargeImageMemory::copy(picture(2000, 1200));
        }
        QCOMPARE(LargeImageMemory::keptBytes(), std::size_t(0));
    }

    void aSmallPictureIsNotKept()
    {
        {
            const QImage copied = LargeImageMemory::copy(picture(200, 100));
        }
        QCOMPARE(LargeImageMemory::keptBytes(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(LargeImageMemoryTest)
#include "tst_largeimagememory.moc"
