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

    void start(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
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
