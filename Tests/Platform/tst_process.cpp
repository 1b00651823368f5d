#include "FramewrightCore/Library/LibraryLock.h"
#include "Platform/Process/SingleInstance.h"
#include "Platform/Process/UnixSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>

// Started as a child with "--second-instance <folder> [action=<word>] <files...>": claims the instance
// and exits with the role it got, as the executable does.
static int runAsSecondInstance(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(2);
    SingleInstance instance(arguments.takeFirst());
    QString action;
    if (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("action=")))
        action = arguments.takeFirst().mid(7);
    return int(instance.claim(arguments, action));
}

// "--second-of-library <folder> <library> <files...>": the same for an instance of a library.
static int runAsSecondOfLibrary(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    SingleInstance instance(arguments.at(2), arguments.at(3));
    const SingleInstance::Role role = instance.claim(arguments.mid(4));
    std::fputs(qPrintable(instance.error()), stderr);
    return int(role);
}

class ProcessTest : public QObject
{
    Q_OBJECT

    // Longer than a start used to wait for an answer before it tried again.
    static constexpr int slowStartMs = 4000;

private Q_SLOTS:
    void secondStartForwardsItsFilesAndLeaves()
    {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QCOMPARE(first.claim({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--second-instance"), folder.path(), QStringLiteral("/tmp/a b.png"),
                QStringLiteral("relative.png") });
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), int(SingleInstance::Role::forwarded));
        const QStringList files = received.at(0).at(0).toStringList();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0), QStringLiteral("/tmp/a b.png"));
        QVERIFY(files.at(1).endsWith(QLatin1String("/relative.png"))); // made absolute by the sender
    }

    // A start that asks for an action hands it over as such: it is no plain start (which would open the
    // library window), and its files, if any, come as files.
    void secondStartForwardsItsAction_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QList<QStringList>>("fileLists");
        QTest::newRow("a plain start") << QStringList {} << QStringList {} << QList<QStringList> { {} };
        QTest::newRow("an action alone") << QStringList { "action=capture-area" } << QStringList { "capture-area" }
                                         << QList<QStringList> {};
        QTest::newRow("an action and a file") << QStringList { "action=record", "/tmp/c.png" }
                                              << QStringList { "record" } << QList<QStringList> { { "/tmp/c.png" } };
    }

    void secondStartForwardsItsAction()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, actions);
        QFETCH(QList<QStringList>, fileLists);
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QCOMPARE(first.claim({}), SingleInstance::Role::primary);
        QSignalSpy filesSpy(&first, &SingleInstance::filesReceived);
        QSignalSpy actionSpy(&first, &SingleInstance::actionReceived);

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
            QStringList { QStringLiteral("--second-instance"), folder.path() } + arguments);
        // The holder answers from this event loop.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), int(SingleInstance::Role::forwarded));
        // Both signals come from the same queued call: once one has come, the other would have too.
        QTRY_VERIFY_WITH_TIMEOUT(filesSpy.count() + actionSpy.count() > 0, 10000);
        QCoreApplication::processEvents();
        QStringList receivedActions;
        for (const QList<QVariant> &signal : actionSpy)
            receivedActions.append(signal.at(0).toString());
        QList<QStringList> receivedFiles;
        for (const QList<QVariant> &signal : filesSpy)
            receivedFiles.append(signal.at(0).toStringList());
        QCOMPARE(receivedActions, actions);
        QCOMPARE(receivedFiles, fileLists);
    }

    // A holder that takes long to come up after it took the lock (a loaded machine, a score of starts
    // at once) answers late: a later start waits for it, and its files arrive once, not again with a
    // second try.
    void secondStartWaitsForAHolderThatAnswersLate()
    {
        QTemporaryDir folder;
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--hold-late"), folder.path(), QString::number(slowStartMs) });
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--second-instance"), folder.path(), QStringLiteral("/tmp/late.png") });
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), int(SingleInstance::Role::forwarded));
        // A last start marks the end of what the holder is sent.
        QProcess last;
        last.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--second-instance"), folder.path(), QStringLiteral("/tmp/last.png") });
        QTRY_COMPARE_WITH_TIMEOUT(last.state(), QProcess::NotRunning, 20000);
        QCOMPARE(last.exitCode(), int(SingleInstance::Role::forwarded));

        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += holder.readAll()).contains("/tmp/last.png\n"), 10000);
        QCOMPARE(received.count("/tmp/late.png\n"), 1);
        holder.kill();
        holder.waitForFinished();
    }

    void lockOfAVanishedProcessIsTakenOver()
    {
        QTemporaryDir folder;
        QProcess holder;
        // A child takes the instance and is killed: its lock file stays behind.
        holder.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--hold"), folder.path() });
        QVERIFY(holder.waitForReadyRead(10000));
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));

        SingleInstance next(folder.path());
        QCOMPARE(next.claim({}), SingleInstance::Role::primary);
    }

    void secondStartOfTheSameLibraryForwardsThroughTheLibrary()
    {
        // Two runtime folders (another XDG_RUNTIME_DIR, or a private temporary folder made afresh):
        // the instances cannot see each other's socket, but they share the library.
        QTemporaryDir firstFolder, secondFolder, library;
        SingleInstance first(firstFolder.path(), library.path());
        QCOMPARE(first.claim({}), SingleInstance::Role::primary);
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--second-of-library"), secondFolder.path(), library.path(),
                QStringLiteral("/tmp/b.png") });
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList { QStringLiteral("/tmp/b.png") });
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), int(SingleInstance::Role::forwarded));
        QVERIFY(QDir(secondFolder.path()).isEmpty()); // it left nothing of its own behind
    }

    void libraryHeldByAnInstanceThatDoesNotAnswer()
    {
        QTemporaryDir folder, library;
        QString error;
        const std::unique_ptr<LibraryLock> held
            = LibraryLock::acquire(library.path(), folder.path() + QStringLiteral("/gone.socket"), &error);
        QVERIFY2(held, qPrintable(error));

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--second-of-library"), folder.path(), library.path() });
        // A start gives a holder that does not answer half a minute before it says so.
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), int(SingleInstance::Role::failed));
        const QByteArray said = second.readAllStandardError();
        QVERIFY2(said.contains("Another Lumatrope uses this library"), said.constData());
    }

    void terminationSignalArrivesOnTheEventLoop()
    {
        UnixSignals unixSignals;
        QSignalSpy spy(&unixSignals, &UnixSignals::terminationRequested);
        ::raise(SIGTERM);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--second-instance") == 0)
        return runAsSecondInstance(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--second-of-library") == 0)
        return runAsSecondOfLibrary(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--hold-late") == 0) {
        // Holds the instance, then takes a while before its event loop answers anyone, as a program
        // starting up on a busy machine does; prints every file it is handed, one a line.
        QCoreApplication app(argc, argv);
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        if (instance.claim({}) != SingleInstance::Role::primary)
            return 3;
        QObject::connect(&instance, &SingleInstance::filesReceived, [](const QStringList &files) {
            for (const QString &file : files)
                std::puts(qPrintable(file));
            std::fflush(stdout);
        });
        std::puts("held");
        std::fflush(stdout);
        QThread::msleep(QByteArray(argv[3]).toULong());
        return app.exec();
    }
    if (argc >= 3 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        if (instance.claim({}) != SingleInstance::Role::primary)
            return 3;
        std::puts("held");
        std::fflush(stdout);
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    ProcessTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_process.moc"
