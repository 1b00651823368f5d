// The desktop harness makes its whole session (HOME, XDG_RUNTIME_DIR, logs) inside one work folder. When
// it cannot make that folder, or is handed a path that is empty or relative, it stops before it makes,
// changes or starts anything: an empty path once made its folders at the root and set /run to mode 700.
// Every command the harness could run is a stand-in here that writes down that it ran; only mktemp is
// real or a stand-in of the row.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class HarnessWorkFolderTest : public QObject
{
    Q_OBJECT

    static QString harness() { return QStringLiteral(FW_SOURCE_DIR "/Tests/harness/run-desktop"); }

    static bool writeScript(const QString &path, const QByteArray &body)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + body) > 0
            && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private Q_SLOTS:
    void stopsWithoutAWorkFolder_data()
    {
        QTest::addColumn<QByteArray>("mktemp"); // a stand-in's body, or empty for the real mktemp
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("says");
        QTest::newRow("TMPDIR gone") << QByteArray() << QStringLiteral("/nonexistent/fw-gone")
                                     << QStringLiteral("harness: cannot make a work folder under /nonexistent/fw-gone");
        QTest::newRow("mktemp answers nothing")
            << QByteArray("exit 0\n") << QString() << QStringLiteral("harness: the work folder \"\" is not");
        QTest::newRow("mktemp answers a relative path")
            << QByteArray("echo fw-harness.relative\n") << QString()
            << QStringLiteral("harness: the work folder \"fw-harness.relative\" is not");
        QTest::newRow("mktemp fails") << QByteArray("exit 1\n") << QString()
                                      << QStringLiteral("harness: cannot make a work folder under");
    }
    void stopsWithoutAWorkFolder()
    {
        QFETCH(QByteArray, mktemp);
        QFETCH(QString, tmpdir);
        QFETCH(QString, says);

        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString ran = bin.filePath(QStringLiteral("ran.log"));
        const QStringList commands { QStringLiteral("mkdir"), QStringLiteral("chmod"), QStringLiteral("rm"),
            QStringLiteral("rmdir"), QStringLiteral("seq"), QStringLiteral("sleep"), QStringLiteral("cat"),
            QStringLiteral("head"), QStringLiteral("paste"), QStringLiteral("awk"), QStringLiteral("grep"),
            QStringLiteral("sh"), QStringLiteral("env"), QStringLiteral("pgrep"), QStringLiteral("Xvfb"),
            QStringLiteral("xdpyinfo"), QStringLiteral("xset"), QStringLiteral("xprop"), QStringLiteral("xdotool"),
            QStringLiteral("dbus-daemon"), QStringLiteral("dbus-send"), QStringLiteral("openbox"),
            QStringLiteral("trayer"), QStringLiteral("xcompmgr"), QStringLiteral("dunst"), QStringLiteral("pulseaudio"),
            QStringLiteral("pactl"), QStringLiteral("fw-command") };
        for (const QString &command : commands) {
            QVERIFY(writeScript(
                bin.filePath(command), "echo \"" + command.toUtf8() + " $*\" >> '" + QFile::encodeName(ran) + "'\n"));
        }
        if (mktemp.isEmpty()) {
            const QString real = QStandardPaths::findExecutable(QStringLiteral("mktemp"));
            QVERIFY(!real.isEmpty());
            QVERIFY(QFile::link(real, bin.filePath(QStringLiteral("mktemp"))));
        } else {
            QVERIFY(writeScript(bin.filePath(QStringLiteral("mktemp")), mktemp));
        }

        QTemporaryDir cwd;
        QVERIFY(cwd.isValid());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), bin.path());
        environment.insert(QStringLiteral("HOME"), cwd.path());
        if (!tmpdir.isEmpty())
            environment.insert(QStringLiteral("TMPDIR"), tmpdir);
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(cwd.path());
        run.start(QStringLiteral("/bin/bash"), { harness(), QStringLiteral("fw-command") });
        QVERIFY(run.waitForFinished(20000));
        const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 2);
        QVERIFY2(errors.contains(says), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("not found")), qPrintable(errors));
        // Nothing ran: no folder made, no mode changed, no service and not the command.
        QVERIFY2(!QFile::exists(ran), qPrintable(QStringLiteral("ran: ") + QString::fromLocal8Bit([&] {
            QFile log(ran);
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        }())));
        QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(HarnessWorkFolderTest)
#include "tst_harnessworkfolder.moc"
