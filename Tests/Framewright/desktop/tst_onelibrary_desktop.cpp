#include "FramewrightCore/Library/LibraryLock.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using namespace ProgramDriver;

// Starts that cannot see the running program through their runtime folder but share its library:
// one instance writes it, and every save is a record.
class OneLibraryTest : public QObject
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
        // A start gives a holder that does not answer half a minute before it says so.
        if (!second.waitForFinished(60000)) {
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

    // One full-screen capture by its hot key: exactly one more record. Empty when it held, else what
    // went wrong.
    QString capture()
    {
        const qsizetype before = records().size();
        QProcess press;
        press.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") });
        if (!press.waitForFinished(10000) || press.exitStatus() != QProcess::NormalExit || press.exitCode() != 0)
            return QStringLiteral("the hot key could not be pressed: %1")
                .arg(QString::fromLocal8Bit(press.readAllStandardError()).trimmed());
        qsizetype now = before;
        const bool grew = QTest::qWaitFor([&] { return (now = records().size()) > before; }, 30000);
        if (grew && now == before + 1)
            return {};
        return QStringLiteral("%1 records before the press, %2 after; the program is %3")
            .arg(before)
            .arg(now)
            .arg(m_program.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("gone"));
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

    void oneInstancePerLibrary_data()
    {
        QTest::addColumn<bool>("ownTemporaryFolders");
        QTest::newRow("another runtime folder") << false;
        QTest::newRow("private temporary folder refused") << true;
    }

    void oneInstancePerLibrary()
    {
        QFETCH(bool, ownTemporaryFolders);
        QProcessEnvironment first = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment second = first;
        if (ownTemporaryFolders) {
            // No runtime folder, and the temporary folder's private name taken by something that
            // is no private folder: each process makes a fresh one of its own.
            const QString temporary = m_scratch->path() + QStringLiteral("/tmp");
            QVERIFY(QDir().mkpath(temporary));
            QFile blocker(temporary + QStringLiteral("/lumatrope-%1").arg(::getuid()));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            for (QProcessEnvironment *environment : { &first, &second }) {
                environment->remove(QStringLiteral("XDG_RUNTIME_DIR"));
                environment->insert(QStringLiteral("TMPDIR"), temporary);
            }
        } else {
            const QString runtime = m_scratch->path() + QStringLiteral("/run");
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            second.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        }

        start(first);
        // The second start finds the library held and hands over to the first.
        QCOMPARE(startAgain({}, second), 0);
        QCOMPARE(m_program.state(), QProcess::Running);

        // A holder that does not answer: the second start says so and does not run.
        ::kill(pid_t(m_program.processId()), SIGSTOP);
        QByteArray errors;
        const int refused = startAgain({}, second, &errors);
        ::kill(pid_t(m_program.processId()), SIGCONT);
        QCOMPARE(refused, 1);
        QVERIFY2(errors.contains("Another Lumatrope uses this library"), errors.constData());

        // Every save is a record.
        const int saves = 4;
        for (int i = 0; i < saves; ++i) {
            const QString failure = capture();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        QCOMPARE(records().size(), saves);
        QCOMPARE(m_program.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(OneLibraryTest)
#include "tst_onelibrary_desktop.moc"
