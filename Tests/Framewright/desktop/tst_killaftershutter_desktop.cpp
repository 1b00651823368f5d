// FW_OPTIMISED_PROGRAM=1
// Once the shutter has sounded, the capture is on disk: the program killed at once (kill -9) leaves it
// in the library or, at the next start, in the library's "Recovered" folder. The kill lands while the
// library is storing it, or (through the program's test pause) while the store has not even begun.

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryLock.h"
#include "Support/ProgramDriver.h"
#include "Support/SinkRecorder.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>

#include <csignal>

using namespace ProgramDriver;

class KillAfterShutterTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;

    static QString recoveredFolder() { return libraryRoot() + QStringLiteral("/Recovered"); }

    static QStringList recovered()
    {
        QStringList files;
        QDirIterator it(recoveredFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // The pictures the library and its Recovered folder hold.
    static QList<QImage> kept()
    {
        QList<QImage> pictures;
        for (const LibraryItem &item : records())
            pictures.append(QImage(LibraryHistoryStore(libraryRoot()).filePath(item)));
        for (const QString &file : recovered())
            pictures.append(QImage(file));
        return pictures;
    }

    void start(const QProcessEnvironment &environment)
    {
        m_program.setProcessEnvironment(environment);
        QVERIFY(startProgram(m_program));
        QTRY_VERIFY_WITH_TIMEOUT(LibraryLock::heldElsewhere(libraryRoot()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(markSetupShown()); }

    void cleanup() { endProgram(m_program); }

    void theCaptureOutlivesAKillAfterTheShutter_data()
    {
        QTest::addColumn<QString>("pauseAt");
        QTest::newRow("while storing") << QString();
        QTest::newRow("before storing") << QStringLiteral("store");
    }

    void theCaptureOutlivesAKillAfterTheShutter()
    {
        QFETCH(QString, pauseAt);
        QVERIFY(QDir(libraryRoot()).removeRecursively());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!pauseAt.isEmpty())
            environment.insert(QStringLiteral("FRAMEWRIGHT_TEST_PAUSE_AT"), pauseAt);
        start(environment);

        SinkRecorder speakers;
        QVERIFY(speakers.start());
        QCOMPARE(speakers.peak(), 0);
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }));
        // The user hears that the capture was taken; the program ends that moment.
        QTRY_VERIFY_WITH_TIMEOUT(speakers.peak() > 3000, 20000);
        QCOMPARE(::kill(pid_t(m_program.processId()), SIGKILL), 0);
        QVERIFY(m_program.waitForFinished(20000));
        QCOMPARE(m_program.exitStatus(), QProcess::CrashExit);

        // At the next start the capture is there, whole: listed, or recovered and announced.
        start(QProcessEnvironment::systemEnvironment());
        QTRY_VERIFY_WITH_TIMEOUT(!kept().isEmpty(), 20000);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        for (const QImage &picture : kept())
            QCOMPARE(picture.size(), screen);
        QVERIFY(stopProgram(m_program));
    }
};

QTEST_MAIN(KillAfterShutterTest)
#include "tst_killaftershutter_desktop.moc"
