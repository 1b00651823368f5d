#include "Platform/Desktop/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QSignalSpy>
#include <QTest>

// A stand-in for the desktop's file manager on the private session bus; one that hangs never answers.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startupId;
    bool hangs = false;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startup)
    {
        if (hangs) {
            // With a delayed reply Qt sends no answer when the slot returns, and nothing here
            // sends one later, so the caller is left waiting until its own deadline.
            setDelayedReply(true);
            return;
        }
        shown += uris;
        startupId = startup;
    }
};

class FileManagerRevealTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksTheFileManagerToShowTheFile()
    {
        QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
        QVERIFY(service.isConnected());
        FakeFileManager manager;
        QVERIFY(service.registerObject(
            QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        bool fellBack = false;
        FileManagerReveal::reveal(
            QStringLiteral("/tmp/Shots/Screen shot #1.png"), [&](const QUrl &) { fellBack = true; });
        QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, 10000);
        // The path arrives as an encoded URI: the space becomes %20 and the # becomes %23, since a
        // bare # would start a fragment and cut the name short.
        QCOMPARE(manager.shown.first(), QStringLiteral("file:///tmp/Shots/Screen%20shot%20%231.png"));
        QVERIFY(!fellBack);

        service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        // Asking connectToBus for a name already in use returns the existing connection, so it is
        // dropped here to give the next user of the name a fresh one.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
    }

    void opensTheFolderWhenNoFileManagerAnswers()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.FileManager1")));
        QUrl opened;
        FileManagerReveal::reveal(QStringLiteral("/tmp/Shots/a.png"), [&](const QUrl &folder) { opened = folder; });
        QTRY_COMPARE_WITH_TIMEOUT(opened, QUrl::fromLocalFile(QStringLiteral("/tmp/Shots")), 10000);
    }

    // Without a file manager the desktop's opener gets the folder; when it cannot start or fails, the
    // user is told (through the handler the program sets), not only the log.
    void saysSoWhenNothingShowsTheFolder_data()
    {
        QTest::addColumn<bool>("managerHangs");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("told");
        QTest::newRow("no opener") << false << QStringLiteral("fw-no-such-opener") << true;
        // The standard commands false and true exit at once with 1 and 0, so they play an opener
        // that fails and one that succeeds.
        QTest::newRow("the opener fails") << false << QStringLiteral("false") << true;
        QTest::newRow("the opener shows it") << false << QStringLiteral("true") << false;
        QTest::newRow("the file manager hangs, no opener") << true << QStringLiteral("fw-no-such-opener") << true;
        QTest::newRow("the file manager hangs, the opener shows it") << true << QStringLiteral("true") << false;
    }

    void saysSoWhenNothingShowsTheFolder()
    {
        QFETCH(bool, managerHangs);
        QFETCH(QString, opener);
        QFETCH(bool, told);
        FakeFileManager manager;
        manager.hangs = true;
        QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
        if (managerHangs) {
            QVERIFY(service.registerObject(
                QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        }

        QString toldFolder;
        FileManagerReveal::Options options;
        options.opener = opener;
        options.deadline = std::chrono::milliseconds(500);
        options.unanswered = [&](const QString &folder) { toldFolder = folder; };
        FileManagerReveal::reveal(QStringList { QStringLiteral("/tmp/Shots/a.png") }, options);
        // Success is silent, so only a wait can show it: 2000 ms is four times the 500 ms
        // deadline, which leaves room for a hanging manager to time out and the opener to run
        // before silence counts.
        if (told)
            QTRY_COMPARE_WITH_TIMEOUT(toldFolder, QStringLiteral("/tmp/Shots"), 10000);
        else
            QVERIFY(!QTest::qWaitFor([&] { return !toldFolder.isEmpty(); }, 2000));

        service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
    }
};

QTEST_GUILESS_MAIN(FileManagerRevealTest)
#include "tst_filemanagerreveal.moc"
