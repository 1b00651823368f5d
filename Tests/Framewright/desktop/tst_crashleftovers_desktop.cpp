#include "FramewrightCore/Library/LibraryLock.h"

#include "Support/ProgramDriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

// The program killed in the middle of a save, then started again: the unfinished index file goes,
// the picture whose record never reached the index is kept in "Recovered", and the library works.
class CrashLeftoversTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;

    static QStringList temporaryIndexFiles()
    {
        return QDir(libraryRoot()).entryList({ QStringLiteral(".history.json.*.tmp") }, QDir::Files | QDir::Hidden);
    }
    // Every file under a folder, by its path inside it.
    static QStringList filesUnder(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(folder.size() + 1));
        files.sort();
        return files;
    }

    void start(const QProcessEnvironment &environment)
    {
        QVERIFY(markSetupShown());
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(executable(), {});
        QVERIFY(m_program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(LibraryLock::heldElsewhere(libraryRoot()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
    }

private Q_SLOTS:
    void cleanup() { endProgram(m_program); }

    void killedBetweenPictureAndIndexThenStarted()
    {
        QVERIFY(QDir(libraryRoot()).removeRecursively());
        QProcessEnvironment crashing = QProcessEnvironment::systemEnvironment();
        crashing.insert(QStringLiteral("FRAMEWRIGHT_TEST_KILL_AT"), QStringLiteral("index-rename"));
        start(crashing);
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }));
        QVERIFY(m_program.waitForFinished(30000));
        QCOMPARE(m_program.exitStatus(), QProcess::CrashExit);

        // What the kill left: the picture, complete, and the index's temporary file; no record.
        const QString media = libraryRoot() + QStringLiteral("/LibraryMedia");
        const QStringList pictures = filesUnder(media);
        QCOMPARE(pictures.size(), 1);
        QVERIFY(pictures.first().endsWith(QLatin1String(".png")));
        const QByteArray picture = [&] {
            QFile file(media + QLatin1Char('/') + pictures.first());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!QImage::fromData(picture, "PNG").isNull());
        QCOMPARE(temporaryIndexFiles().size(), 1);
        QVERIFY(records().isEmpty());

        start(QProcessEnvironment::systemEnvironment());
        QTRY_VERIFY_WITH_TIMEOUT(temporaryIndexFiles().isEmpty(), 20000);
        const QString recovered = libraryRoot() + QStringLiteral("/Recovered");
        QTRY_COMPARE_WITH_TIMEOUT(filesUnder(recovered), pictures, 20000);
        QFile kept(recovered + QLatin1Char('/') + pictures.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), picture);
        QVERIFY(filesUnder(media).isEmpty());
        QVERIFY(records().isEmpty()); // never added back on a guess

        // The library goes on as before.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 30000);
        QCOMPARE(filesUnder(recovered), pictures);
    }
};

QTEST_GUILESS_MAIN(CrashLeftoversTest)
#include "tst_crashleftovers_desktop.moc"
