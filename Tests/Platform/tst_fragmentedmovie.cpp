#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/FragmentedMovie.h"
#include "Platform/Media/MovieFacts.h"
#include "Platform/Media/MovieFrameReader.h"
#include "Platform/Media/MovieWriter.h"
#include "Support/MovieProbe.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <vector>

namespace {

QByteArray box(const char *type, int payload)
{
    QByteArray bytes(8 + payload, '\x11');
    qToBigEndian<quint32>(quint32(8 + payload), bytes.data());
    std::memcpy(bytes.data() + 4, type, 4);
    return bytes;
}

// A box whose size is given in the 64-bit field.
QByteArray largeBox(const char *type, int payload)
{
    QByteArray bytes(16 + payload, '\x22');
    qToBigEndian<quint32>(1, bytes.data());
    std::memcpy(bytes.data() + 4, type, 4);
    qToBigEndian<quint64>(quint64(16 + payload), bytes.data() + 8);
    return bytes;
}

// The top-level boxes of a file, by type, in order.
QList<QByteArray> boxTypes(const QByteArray &file)
{
    QList<QByteArray> types;
    qint64 position = 0;
    while (position + 8 <= file.size()) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + position);
        types.append(file.mid(position + 4, 4));
        if (size < 8)
            break;
        position += size;
    }
    return types;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A take's movie is written in fragments: whatever was on disk when the program was killed plays up
// to its last whole fragment, and the finished file is an ordinary movie to every reader.
class FragmentedMovieTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playableLength_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("playable");
        const QByteArray head = box("ftyp", 16) + box("moov", 300);
        const QByteArray fragment = box("moof", 40) + box("mdat", 900);
        QTest::newRow("nothing") << QByteArray() << qint64(0);
        QTest::newRow("the header alone") << head << qint64(0);
        QTest::newRow("a header cut short") << head.left(100) << qint64(0);
        QTest::newRow("one fragment") << head + fragment << qint64(head.size() + fragment.size());
        QTest::newRow("an index without its data")
            << head + fragment + box("moof", 40) << qint64(head.size() + fragment.size());
        QTest::newRow("data cut short") << head + fragment + (box("moof", 40) + box("mdat", 900)).left(500)
                                        << qint64(head.size() + fragment.size());
        QTest::newRow("a box header cut short")
            << head + fragment + box("moof", 40).left(5) << qint64(head.size() + fragment.size());
        QTest::newRow("a finished file") << head + fragment + fragment + box("mfra", 60)
                                         << qint64(head.size() + 2 * fragment.size() + 68);
        QTest::newRow("large sizes") << head + box("moof", 40) + largeBox("mdat", 900)
                                     << qint64(head.size() + 48 + 916);
        QByteArray open = box("mdat", 0);
        qToBigEndian<quint32>(0, open.data());
        QTest::newRow("data to the end") << head + box("moof", 40) + open + QByteArray(500, '\0') << qint64(0);
        QTest::newRow("no header") << box("ftyp", 16) + fragment << qint64(0);
        QByteArray impossible = box("mdat", 10);
        qToBigEndian<quint32>(3, impossible.data());
        QTest::newRow("a size below its header")
            << head + fragment + impossible << qint64(head.size() + fragment.size());
    }
    void playableLength()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, playable);
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(FragmentedMovie::playableLength(buffer), playable);
    }

    void aKilledTakeLeavesWholeFragments()
    {
        QTemporaryDir folder;
        MovieWriter::Setup setup;
        setup.path = folder.filePath(QStringLiteral("take.mp4"));
        setup.size = QSize(64, 48);
        setup.fps = 10;
        setup.videoBitRate = 500'000;
        setup.audioChannels = { 1 };
        setup.audioBitRates = { 64'000 };
        QString error;
        std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
        QVERIFY2(writer, qPrintable(error));
        QImage picture(setup.size, QImage::Format_RGB32);
        const std::vector<float> tenth(MovieWriter::audioSampleRate / 10, 0.25f);
        QByteArray killed;
        const int frames = 50;
        for (int slot = 0; slot < frames; ++slot) {
            picture.fill(QColor::fromHsv(slot * 7 % 360, 200, 200));
            QVERIFY2(writer->writeFrame(picture, slot, &error), qPrintable(error));
            QVERIFY2(writer->writeAudio(0, tenth.data(), qint64(tenth.size()), &error), qPrintable(error));
            // What a kill at four seconds would leave on disk.
            if (slot == 40)
                killed = readAll(setup.path);
        }
        QVERIFY2(writer->finish(&error), qPrintable(error));

        // The finished file: its header comes first, as in a movie made for playing while it loads,
        // and every reader knows its length and first frame.
        const QList<QByteArray> types = boxTypes(readAll(setup.path));
        QVERIFY(types.size() >= 3);
        QCOMPARE(types.at(0), QByteArray("ftyp"));
        QCOMPARE(types.at(1), QByteArray("moov"));
        const MovieProbe finished = MovieProbe::read(setup.path);
        QVERIFY2(finished.ok, qPrintable(finished.error));
        QVERIFY2(std::abs(finished.videoDuration - frames / 10.0) < 0.05,
            qPrintable(QString::number(finished.videoDuration)));
        const MovieFacts facts = MovieFacts::read(setup.path);
        QVERIFY(facts.duration);
        QVERIFY2(std::abs(*facts.duration - frames / 10.0) < 0.1, qPrintable(QString::number(*facts.duration)));
        QCOMPARE(facts.pixelSize, setup.size);
        QCOMPARE(FfmpegFirstFrameReader().firstFrame(setup.path, 0).size(), setup.size);
        // The GIF maker gives the last frame the time up to the movie's end.
        const std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(setup.path, &error);
        QVERIFY2(reader, qPrintable(error));
        QVERIFY2(std::abs(reader->duration() - frames / 10.0) < 0.1, qPrintable(QString::number(reader->duration())));
        QFile whole(setup.path);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QCOMPARE(FragmentedMovie::playableLength(whole), whole.size());

        // The killed take, cut after its last whole fragment, plays its first seconds.
        QBuffer buffer(&killed);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const qint64 playable = FragmentedMovie::playableLength(buffer);
        QVERIFY2(playable > 0, qPrintable(QStringLiteral("%1 bytes on disk").arg(killed.size())));
        const QString cut = folder.filePath(QStringLiteral("killed.mp4"));
        QFile file(cut);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(killed.left(playable)), playable);
        file.close();
        const MovieProbe probe = MovieProbe::read(cut);
        QVERIFY2(probe.ok, qPrintable(probe.error));
        QVERIFY2(
            probe.videoDuration >= 0.9 && probe.videoDuration <= 4.1, qPrintable(QString::number(probe.videoDuration)));
        QCOMPARE(probe.streams.size(), 2);
        QCOMPARE(FfmpegFirstFrameReader().firstFrame(cut, 0).size(), setup.size);
        QVERIFY(MovieFacts::read(cut).duration.value_or(0) >= 0.9);
    }
};

QTEST_GUILESS_MAIN(FragmentedMovieTest)
#include "tst_fragmentedmovie.moc"
