#include "Framewright/Library/RecoveredTakes.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Recording/TakeFiles.h"
#include "Support/MovieProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a take killed after `killedAt` frames (at ten a second) leaves on disk: a movie that was
// still being written, its last fragment in pieces.
QByteArray killedTake(const QString &folder, int killedAt)
{
    MovieWriter::Setup setup;
    setup.path = folder + QStringLiteral("/writing.mp4");
    setup.size = QSize(64, 48);
    setup.fps = 10;
    setup.videoBitRate = 500'000;
    QString error;
    std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
    if (!writer)
        return {};
    QByteArray left = readAll(setup.path);
    QImage picture(setup.size, QImage::Format_RGB32);
    for (int slot = 0; slot < killedAt; ++slot) {
        picture.fill(QColor::fromHsv(slot * 11 % 360, 200, 200));
        if (!writer->writeFrame(picture, slot, &error))
            return {};
        // The kill lands in the middle of a fragment's writing.
        left = readAll(setup.path);
        left.append(QByteArray("\0\0\x10\0moof", 8));
    }
    writer.reset();
    return left;
}

} // namespace

// At start, the movies of takes that never ended are kept as far as they play, in "Recovered";
// those without a picture go, and nothing else in the temporary folder is touched.
class RecoveredTakesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesAreRecoveredAsFarAsTheyPlay()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString temporary = root.filePath(QStringLiteral("tmp"));
        const QString recovered = root.filePath(QStringLiteral("library/Recovered"));
        QVERIFY(QDir().mkpath(temporary));

        const QByteArray killed = killedTake(root.path(), 40);
        const QByteArray headerOnly = killedTake(root.path(), 0);
        QVERIFY(!killed.isEmpty() && !headerOnly.isEmpty());
        const QString take = TakeFiles::newMoviePath(temporary);
        const QString empty = TakeFiles::newMoviePath(temporary);
        const QString clash = TakeFiles::newMoviePath(temporary);
        QVERIFY(writeAll(take, killed));
        QVERIFY(writeAll(empty, headerOnly));
        QVERIFY(writeAll(clash, killed));
        // A movie of the same name is in the folder already from an earlier start.
        QVERIFY(QDir().mkpath(recovered));
        const QString clashName = QFileInfo(clash).fileName();
        QVERIFY(writeAll(recovered + QLatin1Char('/') + clashName, "earlier"));
        // Not a take's: another name, and a link under a take's name.
        const QString other = temporary + QStringLiteral("/Framewright-notes.mp4");
        QVERIFY(writeAll(other, killed));
        const QString link = TakeFiles::newMoviePath(temporary);
        QVERIFY(QFile::link(take, link));

        const RecoveredTakes::Swept swept = RecoveredTakes::sweep(temporary, recovered);
        QVERIFY2(swept.errors.isEmpty(), qPrintable(swept.errors.join(u'\n')));
        QCOMPARE(swept.removed, QStringList { empty });
        QCOMPARE(swept.recovered.size(), 2);
        QVERIFY(swept.recovered.contains(recovered + QLatin1Char('/') + QFileInfo(take).fileName()));
        QVERIFY(
            swept.recovered.contains(recovered + QLatin1Char('/') + clashName.chopped(4) + QStringLiteral("-2.mp4")));
        QCOMPARE(readAll(recovered + QLatin1Char('/') + clashName), QByteArray("earlier"));
        QVERIFY(!QFile::exists(take) && !QFile::exists(empty) && !QFile::exists(clash));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFileInfo(link).isSymLink());

        for (const QString &movie : swept.recovered) {
            const QByteArray kept = readAll(movie);
            // Cut after the last whole fragment: the piece of the next one is gone.
            QVERIFY(kept.size() < killed.size());
            QCOMPARE(kept, killed.left(kept.size()));
            const MovieProbe probe = MovieProbe::read(movie);
            QVERIFY2(probe.ok, qPrintable(probe.error));
            QVERIFY2(probe.videoDuration >= 0.9 && probe.videoDuration <= 4.0,
                qPrintable(QString::number(probe.videoDuration)));
        }

        // A second start finds nothing more to do.
        const RecoveredTakes::Swept again = RecoveredTakes::sweep(temporary, recovered);
        QVERIFY(again.recovered.isEmpty() && again.removed.isEmpty() && again.errors.isEmpty());
    }

    void noFolderNoWork()
    {
        const RecoveredTakes::Swept swept = RecoveredTakes::sweep(QString(), QStringLiteral("/nonexistent/Recovered"));
        QVERIFY(swept.recovered.isEmpty() && swept.removed.isEmpty() && swept.errors.isEmpty());
    }

    void takeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("take");
        QTest::newRow("made") << QFileInfo(TakeFiles::newMoviePath(QStringLiteral("/x"))).fileName() << true;
        QTest::newRow("lower case") << QStringLiteral("Framewright-0a1b2c3d-0000-4000-8000-00000000000a.mp4") << false;
        QTest::newRow("a GIF") << QStringLiteral("Framewright-0A1B2C3D-0000-4000-8000-00000000000A.gif") << false;
        QTest::newRow("another prefix") << QStringLiteral("Capture-0A1B2C3D-0000-4000-8000-00000000000A.mp4") << false;
    }
    void takeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, take);
        QCOMPARE(TakeFiles::isMovieName(name), take);
    }
};

QTEST_GUILESS_MAIN(RecoveredTakesTest)
#include "tst_recoveredtakes.moc"
