#include "FramewrightCore/Settings/ExportFolder.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Screenshots go where the desktops keep them unless the user chose a folder.
class ExportFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standardFolder_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // user-dirs.dirs; null: none
        QTest::addColumn<QString>("belowHome");
        QTest::newRow("no user-dirs.dirs") << QByteArray() << QStringLiteral("Pictures/Screenshots");
        QTest::newRow("Pictures renamed")
            << QByteArray("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n") << QStringLiteral("Bilder/Screenshots");
        QTest::newRow("other folders only")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n") << QStringLiteral("Pictures/Screenshots");
    }

    // The standard folder is made by the first save that needs it, not before.
    void standardFolder()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, belowHome);
        IsolatedEnvironment env;
        if (!userDirs.isNull()) {
            QFile file(env.configHome() + QStringLiteral("/user-dirs.dirs"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(userDirs) == userDirs.size());
        }
        const QString expected = env.root() + QStringLiteral("/home/") + belowHome;
        QCOMPARE(ExportFolder::standardPath(), expected);
        QVERIFY(!QFileInfo::exists(expected));
        QCOMPARE(ExportFolder::path(QVariant()), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(ExportFolder::path(QVariant(QString())), expected);
    }

    // A folder the user chose is kept as stored, even while it is missing: it is never made elsewhere.
    void chosenFolderKept()
    {
        IsolatedEnvironment env;
        const QString chosen = env.root() + QStringLiteral("/Exports");
        QCOMPARE(ExportFolder::path(QVariant(chosen + QStringLiteral("/"))), chosen);
        QCOMPARE(ExportFolder::path(QVariantMap { { ExportFolder::key(), chosen } }), chosen);
        QVERIFY(!QFileInfo::exists(chosen));
        QVERIFY(!QFileInfo::exists(ExportFolder::standardPath()));
    }
};

QTEST_GUILESS_MAIN(ExportFolderTest)
#include "tst_exportfolder.moc"
