#include "FramewrightCore/Library/LibraryLock.h"

#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <unistd.h>

// Drives the real executable inside the desktop harness.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class ExecutableTest : public QObject
{
    Q_OBJECT

private:
    static QString executable() { return ProgramDriver::executable(); }
    static QString socketPath()
    {
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/lumatrope-%1.socket").arg(::getuid());
    }
    static QString output(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(5000);
        return QString::fromLatin1(process.readAllStandardOutput());
    }
    // The windows of the process that the window manager lists (the taskbar's windows); the tray
    // icon, which lives inside the tray, is not one of them.
    static QStringList windowsOf(qint64 pid)
    {
        const QString listed
            = output(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST") });
        QStringList windows;
        static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
        for (auto it = id.globalMatch(listed.section(QLatin1Char('#'), 1)); it.hasNext();) {
            const QString window = it.next().captured();
            const QString owner
                = output(QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("_NET_WM_PID") });
            if (owner.section(QLatin1Char('='), 1).trimmed() == QString::number(pid))
                windows.append(window);
        }
        return windows;
    }

private Q_SLOTS:
    // No first-run window: the program starts with none of its own.
    void initTestCase() { QVERIFY(ProgramDriver::markSetupShown()); }

    void startsWithoutWindowsForwardsAndQuitsOnTerm()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(executable(), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 20000);
        QVERIFY(windowsOf(first.processId()).isEmpty());

        QProcess second;
        second.start(executable(), { QStringLiteral("/tmp/picture.png") });
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(socketPath()));
    }

    // A program that has come up completely (its icon in the tray, its hot keys and its library held)
    // and then sat idle leaves when the session ends it, gives everything back, and the next start is
    // the instance at once. How long the leaving takes is measured by bench/program_quit.
    void idleProgramEndsOnTermAndGivesItsPlaceBack()
    {
        for (int round = 0; round < 2; ++round) {
            QProcess program;
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(executable(), {});
            QVERIFY(program.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(ProgramDriver::fullScreenKeyIsGrabbed(), 60000);
            QVERIFY(ProgramDriver::trayIcon(program.processId()));
            QVERIFY(LibraryLock::heldElsewhere(ProgramDriver::libraryRoot()));

            ::kill(pid_t(program.processId()), SIGTERM);
            QVERIFY(program.waitForFinished(20000));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            QVERIFY(!QFileInfo::exists(socketPath()));
            QVERIFY(!LibraryLock::heldElsewhere(ProgramDriver::libraryRoot()));
            QVERIFY(!ProgramDriver::fullScreenKeyIsGrabbed());
        }
    }

    // FFmpeg, libheif, Tesseract, PocketSphinx, libarchive and libcrypto bring about a hundred libraries
    // with them; loading those at start doubled the time to the tray icon. They wait until a movie, a HEIF
    // picture, a text, dictation, an update or a downloaded model needs them.
    void startsWithoutLoadingTheMediaAndTextLibraries()
    {
        QProcess program;
        program.start(executable(), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 20000);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString loaded = QString::fromLatin1(maps.readAll());
        for (const char *library : { "libavformat.so", "libavcodec.so", "libswscale.so", "libheif.so",
                 "libtesseract.so", "libpocketsphinx.so", "libgfortran.so", "libarchive.so", "libcrypto.so" })
            QVERIFY2(!loaded.contains(QLatin1String(library)), library);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
    }

    void refusesPlainlyWithoutADisplay()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(executable(), {});
        QVERIFY(process.waitForFinished(20000));
        QVERIFY(process.exitCode() != 0);
        QVERIFY(process.readAllStandardError().contains("DISPLAY is not set"));
    }

    void refusesPlainlyWhenTheDisplayDoesNotAnswer()
    {
        // A display number with no server behind it (the harness's own server is the only one).
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4077"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(executable(), {});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray error = process.readAllStandardError();
        QVERIFY2(error.contains("could not connect to the X display \":4077\""), error.constData());
        QVERIFY2(!error.contains("reinstall"), error.constData());
    }
};

QTEST_GUILESS_MAIN(ExecutableTest)
#include "tst_executable.moc"
