#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateWindow.h"
#include "Platform/Updates/Updater.h"
#include "Support/ProgramDriver.h"
#include "Support/UpdateTestServer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using ProgramDriver::windowsTitled;
using ProgramDriver::xdotool;

namespace {

// The host: a program with the real update stack over the test's server, key and authority (given on
// its command line: this is test code, the program itself takes them from nowhere but its build).
int runHost(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    UpdaterSettings settings;
    settings.feed = QUrl(arguments.at(2));
    settings.publicKey = QByteArray::fromHex(arguments.at(3).toLatin1());
    settings.authorities = QSslCertificate::fromPath(arguments.at(4));
    settings.root = arguments.at(5);
    settings.runningVersion = QStringLiteral("1.0.0");
    settings.architecture = QStringLiteral("x86_64");
    SelfUpdateController updates(std::make_unique<Updater>(settings), QStringLiteral("1.0.0"));
    new UpdateWindow(updates);
    updates.setQuit([] {
        QCoreApplication::quit();
        return true;
    });
    updates.start();
    updates.checkForUpdates();
    return app.exec();
}

} // namespace

// Under the harness: the update window maps, Return presses "Install and Relaunch", the current link
// swaps, the host quits, and the new version starts and records the hand-over.
class tst_UpdateInstall : public QObject
{
    Q_OBJECT

private slots:
    void installAndRelaunch();
};

void tst_UpdateInstall::installAndRelaunch()
{
    QTemporaryDir folder;
    UpdateTestServer server(folder.path());
    QVERIFY2(server.isReady(), qPrintable(server.failure()));
    const UpdateTestKit::KeyPair key = UpdateTestKit::makeKeyPair(folder.path(), QStringLiteral("release"));

    const QString root = folder.filePath(QStringLiteral("install"));
    QVERIFY(UpdateTestKit::makeInstallRoot(root));
    const QByteArray archive = UpdateTestKit::tarGz(UpdateTestKit::releaseMembers(QStringLiteral("1.1.0")));
    UpdateTestKit::publishRelease(server, key, QStringLiteral("1.1.0"), archive);

    const QString record = folder.filePath(QStringLiteral("record.txt"));
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMATROPE_TEST_RECORD"), record);
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--host"), server.url(QStringLiteral("/appcast.xml")).toString(),
            QString::fromLatin1(key.publicKey.toHex()), folder.filePath(QStringLiteral("ca.pem")), root });
    QVERIFY(host.waitForStarted());

    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(window = windowsTitled(host.processId(), QStringLiteral("Lumatrope Update")).value(0)).isEmpty(), 30000);
    // Return presses Install and Relaunch once the update is ready (the download shows only Cancel).
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(root + QStringLiteral("/versions/1.1.0/bin/lumatrope")), 30000);
    const qint64 hostPid = host.processId();
    // A press that reaches the window before it takes keys is repeated until the host has quit.
    const auto installPressed = [&] {
        if (host.state() == QProcess::NotRunning)
            return true;
        const QString shown = windowsTitled(hostPid, QStringLiteral("Lumatrope Update")).value(0);
        if (!shown.isEmpty()) {
            xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown });
            xdotool({ QStringLiteral("key"), QStringLiteral("--window"), shown, QStringLiteral("Return") });
        }
        return host.waitForFinished(300);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(installPressed(),
        qPrintable(QStringLiteral("current: ") + QFile::symLinkTarget(root + QStringLiteral("/current"))), 20000);
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QCOMPARE(QFile::symLinkTarget(root + QStringLiteral("/current")), root + QStringLiteral("/versions/1.1.0"));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/versions/1.0.0/bin/lumatrope")));

    QTRY_VERIFY_WITH_TIMEOUT(QFile(record).size() > 0, 10000);
    QFile lines(record);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    const QByteArray recorded = lines.readAll();
    QVERIFY2(recorded.contains("version 1.1.0"), recorded.constData());
    QVERIFY2(recorded.contains("after " + QByteArray::number(hostPid)), recorded.constData());
}

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--host")
        return runHost(argc, argv);
    QApplication app(argc, argv);
    tst_UpdateInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updateinstall.moc"
