#include "Platform/Desktop/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

// A stand-in for the desktop's file manager on the private session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startupId;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startup)
    {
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
        QCOMPARE(manager.shown.first(), QStringLiteral("file:///tmp/Shots/Screen%20shot%20%231.png"));
        QVERIFY(!fellBack);

        service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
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
};

QTEST_GUILESS_MAIN(FileManagerRevealTest)
#include "tst_filemanagerreveal.moc"
