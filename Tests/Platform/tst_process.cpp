#include "Platform/Notifier/Notifier.h"
#include "Platform/Process/SingleInstance.h"
#include "Platform/Process/UnixSignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

// Started as a child with "--second-instance <folder> <files...>": claims the instance and exits
// with the role it got, as the executable does.
static int runAsSecondInstance(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    SingleInstance instance(arguments.at(2));
    return int(instance.claim(arguments.mid(3)));
}

class ProcessTest : public QObject
{
    Q_OBJECT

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

    void terminationSignalArrivesOnTheEventLoop()
    {
        UnixSignals unixSignals;
        QSignalSpy spy(&unixSignals, &UnixSignals::terminationRequested);
        ::raise(SIGTERM);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
    }

    void notifierPostsByName()
    {
        QCOMPARE(Notifier::names().size(), 5);
        for (const QString &name : Notifier::names()) {
            const QByteArray signature
                = QMetaObject::normalizedSignature((name + QLatin1String("(QVariantMap)")).toLatin1());
            const int index = Notifier::staticMetaObject.indexOfSignal(signature.constData());
            QVERIFY2(index >= 0, qPrintable(name));
            QSignalSpy spy(&Notifier::shared(), Notifier::staticMetaObject.method(index));
            QVERIFY(Notifier::shared().post(name, { { QStringLiteral("id"), QStringLiteral("X") } }));
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toMap().value(QStringLiteral("id")), QVariant(QStringLiteral("X")));
        }
        QVERIFY(!Notifier::shared().post(QStringLiteral("FramewrightNothing")));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--second-instance") == 0)
        return runAsSecondInstance(argc, argv);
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
