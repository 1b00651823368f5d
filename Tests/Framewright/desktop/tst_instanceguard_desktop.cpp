#include "FramewrightCore/Library/LibraryLock.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ProgramDriver;

// The running program against later starts that hand over files it cannot use, and against
// settings that are no file.
class InstanceGuardTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<QTemporaryDir> m_scratch;

    static QString socketPath()
    {
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/lumatrope-%1.socket").arg(::getuid());
    }

    // With `keepOutput`, the program's log is kept to read (what an alert said is logged with it).
    void start(
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(), bool keepOutput = false)
    {
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(keepOutput ? QProcess::MergedChannels : QProcess::ForwardedChannels);
        m_program.start(executable(), {});
        QVERIFY(m_program.waitForStarted());
        // Running for real: it holds the library and its hot keys.
        QTRY_VERIFY_WITH_TIMEOUT(LibraryLock::heldElsewhere(libraryRoot()), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 60000);
    }

    // A later start, run to its end; its exit code.
    static int startAgain(
        const QStringList &files, const QProcessEnvironment &environment, QByteArray *errors = nullptr)
    {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(executable(), files);
        if (!second.waitForFinished(30000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        if (errors)
            *errors = second.readAllStandardError();
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

    // The program's alert comes up; a user dismisses it.
    bool answerAlert()
    {
        QStringList dialogs;
        if (!QTest::qWaitFor([&] { return !(dialogs = alerts(m_program.processId())).isEmpty(); }, 20000))
            return false;
        return dismiss(dialogs.first())
            && QTest::qWaitFor([&] { return alerts(m_program.processId()).isEmpty(); }, 20000);
    }

    // One full-screen capture by its hot key: exactly one more record.
    bool capture()
    {
        const qsizetype before = records().size();
        if (!xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }))
            return false;
        return QTest::qWaitFor([&] { return records().size() > before; }, 30000) && records().size() == before + 1;
    }

private Q_SLOTS:
    void init()
    {
        // Short paths: a socket's path must fit in 108 bytes.
        m_scratch
            = std::make_unique<QTemporaryDir>(qEnvironmentVariable("FW_HARNESS_DIR") + QStringLiteral("/s-XXXXXX"));
        QVERIFY(QDir(libraryRoot()).removeRecursively());
        // No first-run window: the only dialog is the alert.
        QVERIFY(markSetupShown());
    }

    void cleanup()
    {
        endProgram(m_program);
        QFile::remove(PreferencesStore::standardFilePath());
    }

    void forwardedFileThatFailsLeavesTheInstanceRunning()
    {
        start();
        // Each answer of the alert once brought the running program down.
        for (int round = 0; round < 3; ++round) {
            const QString missing = m_scratch->path() + QStringLiteral("/missing-%1.png").arg(round);
            QCOMPARE(startAgain({ missing }, QProcessEnvironment::systemEnvironment()), 0);
            QVERIFY(answerAlert());
            QCOMPARE(m_program.state(), QProcess::Running);
        }
        QVERIFY(capture());
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void forwardedPipeIsRefusedAtOnce()
    {
        start();
        const QString pipe = m_scratch->path() + QStringLiteral("/picture.png");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(startAgain({ pipe }, QProcessEnvironment::systemEnvironment()), 0);
        // Refused with an alert, not waited on: the program still answers the next start.
        QVERIFY(answerAlert());
        QCOMPARE(startAgain(
                     { m_scratch->path() + QStringLiteral("/missing.png") }, QProcessEnvironment::systemEnvironment()),
            0);
        QVERIFY(answerAlert());
        QVERIFY(capture());
    }

    // A file the program cannot add: the alert says what is wrong with it, in words a user can act on.
    void forwardedFileThatCannotBeAddedSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text named as a picture")
            << "text"
            << "“picture.png” is not a picture Lumatrope can read, although its name says so.";
        QTest::newRow("empty file") << "empty"
                                    << "“picture.png” is empty: it holds no picture or movie.";
        QTest::newRow("folder") << "folder"
                                << "“picture.png” is a folder.";
        // Never opened for reading: that would wait for a writer.
        QTest::newRow("pipe") << "pipe"
                              << "“picture.png” is not a file but a pipe, socket or device.";
    }

    void forwardedFileThatCannotBeAddedSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = m_scratch->path() + QStringLiteral("/picture.png");
        const QByteArray name = QFile::encodeName(path);
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"pipe") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kind == u"text" ? QByteArray("A shopping list, not a picture.\n") : QByteArray());
        }

        start(QProcessEnvironment::systemEnvironment(), true);
        QCOMPARE(startAgain({ path }, QProcessEnvironment::systemEnvironment()), 0);
        // The alert comes up; what it says is in the program's log beside it.
        const QByteArray said
            = QStringLiteral("Lumatrope could not add this file to the library. %1").arg(reason).toUtf8();
        QByteArray log;
        const bool alerted = QTest::qWaitFor(
            [&] {
                log += m_program.readAll();
                return log.contains(said);
            },
            20000);
        QVERIFY2(alerted, log.constData());
        QVERIFY(answerAlert());
        QVERIFY(records().isEmpty());
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void settingsThatAreNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
    }

    void settingsThatAreNoFile()
    {
        QFETCH(QString, kind);
        const QString settings = PreferencesStore::standardFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QFile::remove(settings);
        const QByteArray name = QFile::encodeName(settings);
        if (kind == u"pipe")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);

        // The program comes up with its defaults, works, and leaves when asked.
        start();
        QVERIFY(capture());
        endProgram(m_program);
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "tst_instanceguard_desktop.moc"
