#include "Platform/Media/MovieWriter.h"
#include "Support/MovieProbe.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

// Pictures handed to the writer come back from a player in their own colours, whichever of Qt's
// 32-bit byte orders they use and whether the movie keeps their size or scales them.
class MovieWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("movieSize");
        QTest::addColumn<QColor>("colour");

        const QSize movie(64, 48);
        const QSize larger(96, 72);
        const QList<std::pair<const char *, QColor>> colours { { "red", QColor(220, 30, 40) },
            { "green", QColor(30, 200, 60) }, { "blue", QColor(40, 50, 210) }, { "white", Qt::white },
            { "black", Qt::black }, { "grey", QColor(128, 128, 128) } };
        const QList<std::pair<const char *, QImage::Format>> formats { { "RGB32", QImage::Format_RGB32 },
            { "ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied }, { "RGBA8888", QImage::Format_RGBA8888 },
            { "RGBX8888", QImage::Format_RGBX8888 } };
        for (const auto &[formatName, format] : formats) {
            for (const auto &[colourName, colour] : colours) {
                QTest::addRow("%s %s, same size", formatName, colourName) << int(format) << movie << movie << colour;
                QTest::addRow("%s %s, scaled", formatName, colourName) << int(format) << larger << movie << colour;
            }
        }
    }

    void colours()
    {
        QFETCH(int, format);
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, movieSize);
        QFETCH(QColor, colour);

        QTemporaryDir folder;
        MovieWriter::Setup setup;
        setup.path = folder.filePath(QStringLiteral("take.mp4"));
        setup.size = movieSize;
        setup.fps = 10;
        setup.videoBitRate = 2'000'000;
        QString error;
        std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
        QVERIFY2(writer, qPrintable(error));
        QImage picture(pictureSize, QImage::Format(format));
        picture.fill(colour);
        for (int slot = 0; slot < 3; ++slot)
            QVERIFY2(writer->writeFrame(picture, slot, &error), qPrintable(error));
        QVERIFY2(writer->finish(&error), qPrintable(error));

        const QList<QImage> frames = MovieProbe::colourFrames(setup.path, movieSize);
        QCOMPARE(frames.size(), 3);
        // H.264 in limited range moves a colour by a few levels, never by a swapped channel.
        const QColor seen = frames.first().pixelColor(movieSize.width() / 2, movieSize.height() / 2);
        const int tolerance = 12;
        QVERIFY2(std::abs(seen.red() - colour.red()) <= tolerance
                && std::abs(seen.green() - colour.green()) <= tolerance
                && std::abs(seen.blue() - colour.blue()) <= tolerance,
            qPrintable(QStringLiteral("wrote %1, read %2").arg(colour.name(), seen.name())));
    }

    // A grab in shared memory, or a large allocation, can end right where the next page is not mapped:
    // scaling such a picture never reads past its last row.
    void aPictureAtTheEndOfItsMemoryIsScaled_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("movieSize");
        QTest::newRow("301x201 to 300x200") << QSize(301, 201) << QSize(300, 200);
        QTest::newRow("640x400 to 300x200") << QSize(640, 400) << QSize(300, 200);
        QTest::newRow("333x222 to 600x360") << QSize(333, 222) << QSize(600, 360);
        QTest::newRow("one row") << QSize(64, 1) << QSize(32, 2);
    }
    void aPictureAtTheEndOfItsMemoryIsScaled()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, movieSize);
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t bytes = size_t(pictureSize.width()) * 4 * size_t(pictureSize.height());
        const size_t mapped = (bytes + page - 1) / page * page + page;
        void *memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(memory != MAP_FAILED);
        const auto unmap = qScopeGuard([&] { ::munmap(memory, mapped); });
        auto *end = static_cast<uchar *>(memory) + mapped - page;
        QCOMPARE(::mprotect(end, page, PROT_NONE), 0);
        QImage picture(
            end - bytes, pictureSize.width(), pictureSize.height(), pictureSize.width() * 4, QImage::Format_RGB32);
        picture.fill(QColor(40, 50, 210));

        QTemporaryDir folder;
        MovieWriter::Setup setup;
        setup.path = folder.filePath(QStringLiteral("take.mp4"));
        setup.size = movieSize;
        setup.fps = 10;
        setup.videoBitRate = 2'000'000;
        QString error;
        std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
        QVERIFY2(writer, qPrintable(error));
        QVERIFY2(writer->writeFrame(picture, 0, &error), qPrintable(error));
        QVERIFY2(writer->finish(&error), qPrintable(error));
        const QList<QImage> frames = MovieProbe::colourFrames(setup.path, movieSize);
        QCOMPARE(frames.size(), 1);
        const QColor seen = frames.first().pixelColor(movieSize.width() / 2, movieSize.height() - 1);
        QVERIFY2(std::abs(seen.blue() - 210) <= 12 && std::abs(seen.red() - 40) <= 12, qPrintable(seen.name()));
    }

    void changedPictureInPlace()
    {
        // A picture changed in place between two frames keeps its cache key only if Qt did not
        // detach it; the second frame must show what the picture holds when it is written.
        QTemporaryDir folder;
        MovieWriter::Setup setup;
        setup.path = folder.filePath(QStringLiteral("take.mp4"));
        setup.size = QSize(32, 32);
        setup.fps = 10;
        setup.videoBitRate = 2'000'000;
        QString error;
        std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
        QVERIFY2(writer, qPrintable(error));
        QImage picture(setup.size, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QVERIFY(writer->writeFrame(picture, 0, &error));
        picture.fill(Qt::white);
        QVERIFY(writer->writeFrame(picture, 1, &error));
        QVERIFY(writer->finish(&error));
        const QList<QImage> frames = MovieProbe::colourFrames(setup.path, setup.size);
        QCOMPARE(frames.size(), 2);
        QVERIFY(frames[0].pixelColor(16, 16).lightness() < 30);
        QVERIFY(frames[1].pixelColor(16, 16).lightness() > 225);
    }
};

QTEST_GUILESS_MAIN(MovieWriterTest)
#include "tst_moviewriter.moc"
