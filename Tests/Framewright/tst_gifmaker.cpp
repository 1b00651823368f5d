#include "Framewright/Recording/GIFMaker.h"
#include "Platform/Media/MovieWriter.h"
#include "Support/MovieProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Writes a movie of `frames` frames of the size at the frame rate, a new shade every `hold` frames.
QString writeMovie(const QTemporaryDir &folder, QSize size, int fps, int frames, int hold = 1)
{
    const QString path = folder.filePath(QStringLiteral("Framewright-TAKE.mp4"));
    MovieWriter::Setup setup;
    setup.path = path;
    setup.size = size;
    setup.fps = fps;
    setup.videoBitRate = 1000000;
    QString error;
    std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
    if (!writer) {
        qWarning() << error;
        return {};
    }
    for (int i = 0; i < frames; ++i) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(QColor(20 * (i / hold) % 256, 100, 200));
        if (!writer->writeFrame(frame, i, &error))
            return {};
    }
    return writer->finish(&error) ? path : QString();
}

RecordingSettings gifSettings(std::optional<int> width, int fps)
{
    RecordingSettings settings;
    settings.gifWidth = width;
    settings.gifFPS = fps;
    return settings;
}

// A disk that fills up: files this process writes cannot grow beyond `bytes` while it lives (root
// included), and a write past that fails instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        m_set = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_old {};
    bool m_set = false;
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace

// The GIF of a take's movie: its size, its length and its place, and nothing left behind when it fails.
class GIFMakerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makesTheGifBesideTheMovie_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<int>("gifFPS");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("hold");
        QTest::newRow("scaled down") << 10 << std::optional<int>(32) << 10 << QSize(32, 24) << 1.0 << 1;
        QTest::newRow("own width") << 10 << std::optional<int>() << 10 << QSize(64, 48) << 1.0 << 1;
        QTest::newRow("wider than the movie") << 10 << std::optional<int>(800) << 10 << QSize(64, 48) << 1.0 << 1;
        // One frame lasts the movie's length, or one GIF frame when that is longer.
        QTest::newRow("one frame") << 1 << std::optional<int>() << 5 << QSize(64, 48) << 0.2 << 1;
        // A frame rate below 1 counts as 1 for the last frame.
        QTest::newRow("no frame rate") << 1 << std::optional<int>() << 0 << QSize(64, 48) << 1.0 << 1;
        // A still screen repeats its picture: the repeats keep their time, scaled or not.
        QTest::newRow("still runs") << 12 << std::optional<int>() << 10 << QSize(64, 48) << 1.2 << 4;
        QTest::newRow("still runs scaled") << 12 << std::optional<int>(32) << 10 << QSize(32, 24) << 1.2 << 4;
        QTest::newRow("still to the end") << 10 << std::optional<int>() << 10 << QSize(64, 48) << 1.0 << 10;
    }
    void makesTheGifBesideTheMovie()
    {
        QFETCH(int, frames);
        QFETCH(std::optional<int>, width);
        QFETCH(int, gifFPS);
        QFETCH(QSize, size);
        QFETCH(double, duration);
        QFETCH(int, hold);
        QTemporaryDir folder;
        const QString movie = writeMovie(folder, QSize(64, 48), 10, frames, hold);
        QVERIFY(!movie.isEmpty());
        const GIFMaker::Result result = GIFMaker::makeGIF(movie, gifSettings(width, gifFPS)).result();
        const QString *gif = std::get_if<QString>(&result);
        QVERIFY(gif);
        QCOMPARE(*gif, folder.filePath(QStringLiteral("Framewright-TAKE.gif")));
        QVERIFY(QFile::exists(movie));
        const MovieProbe probe = MovieProbe::read(*gif);
        QVERIFY2(probe.ok, qPrintable(probe.error));
        QCOMPARE(probe.streams.first().codec, QStringLiteral("gif"));
        QCOMPARE(probe.streams.first().size, size);
        QVERIFY2(std::abs(probe.duration - duration) < 0.051, qPrintable(QString::number(probe.duration)));
    }

    // Decoding, scaling and encoding overlap; every picture still reaches the GIF in the movie's
    // order, shown from its own time until the next one's.
    void picturesKeepTheirOrderAndTimes_data()
    {
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<bool>("optimise");
        QTest::addColumn<QSize>("size");
        QTest::newRow("own size") << std::optional<int>() << true << QSize(64, 48);
        QTest::newRow("scaled") << std::optional<int>(32) << true << QSize(32, 24);
        QTest::newRow("every frame whole") << std::optional<int>() << false << QSize(64, 48);
    }
    void picturesKeepTheirOrderAndTimes()
    {
        QFETCH(std::optional<int>, width);
        QFETCH(bool, optimise);
        QFETCH(QSize, size);
        QTemporaryDir folder;
        // Ten pictures of 0.3 s: a new shade every third frame at 10 frames a second.
        const QString movie = writeMovie(folder, QSize(64, 48), 10, 30, 3);
        QVERIFY(!movie.isEmpty());
        RecordingSettings settings = gifSettings(width, 10);
        settings.gifOptimise = optimise;
        const GIFMaker::Result result = GIFMaker::make(movie, settings);
        const QString *gif = std::get_if<QString>(&result);
        QVERIFY(gif);
        const MovieProbe probe = MovieProbe::read(*gif);
        QVERIFY2(probe.ok, qPrintable(probe.error));
        const QList<QImage> frames = MovieProbe::colourFrames(*gif, size);
        QCOMPARE(frames.size(), probe.videoTimes.size());
        // Repeats of a picture may stay apart or be merged; the runs of one shade are what is seen.
        QList<int> shades;
        QList<double> starts;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QRgb centre = frames.at(i).pixel(size.width() / 2, size.height() / 2);
            // The other two channels stay put, each in its own place.
            QVERIFY2(std::abs(qGreen(centre) - 100) <= 8 && std::abs(qBlue(centre) - 200) <= 8,
                qPrintable(QColor(centre).name()));
            const int red = qRed(centre);
            if (shades.isEmpty() || std::abs(red - shades.last()) > 8) {
                shades.append(red);
                starts.append(probe.videoTimes.at(i));
            }
        }
        QCOMPARE(shades.size(), 10);
        for (qsizetype k = 0; k < shades.size(); ++k) {
            QVERIFY2(std::abs(shades.at(k) - 20 * int(k)) <= 8, qPrintable(QString::number(shades.at(k))));
            QVERIFY2(std::abs(starts.at(k) - 0.3 * double(k)) < 0.011, qPrintable(QString::number(starts.at(k))));
        }
        QVERIFY2(std::abs(probe.duration - 3.0) < 0.051, qPrintable(QString::number(probe.duration)));
    }

    // A write failing, as on a full disk, at the GIF's header or halfway through: the conversion
    // stops with its threads and leaves no partial GIF.
    void aFailingWriteLeavesNoGif_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("header") << 8;
        QTest::newRow("halfway") << 4096;
    }
    void aFailingWriteLeavesNoGif()
    {
        QFETCH(int, bytes);
        QTemporaryDir folder;
        const QString movie = writeMovie(folder, QSize(64, 48), 10, 100);
        QVERIFY(!movie.isEmpty());
        GIFMaker::Result result;
        {
            const FileSizeLimit limit { rlim_t(bytes) };
            QVERIFY(limit.isSet());
            result = GIFMaker::make(movie, gifSettings(std::nullopt, 10));
        }
        const GIFMakerError *error = std::get_if<GIFMakerError>(&result);
        QVERIFY(error);
        QCOMPARE(error->reason(), QStringLiteral("The GIF file could not be written."));
        QVERIFY(!QFile::exists(GIFMaker::gifPath(movie)));
        QVERIFY(QFile::exists(movie));
    }

    void failuresLeaveNoGif_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a movie") << QByteArray("not a movie at all");
        QTest::newRow("empty") << QByteArray();
    }
    void failuresLeaveNoGif()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString movie = folder.filePath(QStringLiteral("Framewright-TAKE.mp4"));
        QFile file(movie);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const GIFMaker::Result result = GIFMaker::make(movie, gifSettings(std::nullopt, 15));
        const GIFMakerError *error = std::get_if<GIFMakerError>(&result);
        QVERIFY(error);
        QVERIFY(error->description().startsWith(QStringLiteral("Lumatrope could not make a GIF from this recording.")));
        QVERIFY(!QFile::exists(GIFMaker::gifPath(movie)));
        QVERIFY(QFile::exists(movie));
    }
};

QTEST_MAIN(GIFMakerTest)
#include "tst_gifmaker.moc"
