#include "Framewright/Capture/WallpaperPicture.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/DesktopSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class WallpaperPictureTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString folder() const { return m_root.filePath(QStringLiteral("Wallpaper")); }
    QString chosen() const { return m_root.filePath(QStringLiteral("Photo.JPG")); }

    // The real file operations, with a copy and a folder that can be made to fail.
    WallpaperPicture::Files files(bool copyFails = false, bool folderFails = false, QStringList *removed = nullptr)
    {
        WallpaperPicture::Files f = WallpaperPicture::systemFiles();
        if (copyFails)
            f.copy = [](const QString &, const QString &) { return false; };
        if (folderFails)
            f.makeFolder = [](const QString &) { return false; };
        if (removed) {
            f.remove = [removed](const QString &path) {
                removed->append(path);
                return QFile::remove(path);
            };
        }
        return f;
    }

private Q_SLOTS:
    void init()
    {
        QDir(folder()).removeRecursively();
        QFile file(chosen());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("picture");
    }

    void theNameFollowsTheSource()
    {
        const QString name = WallpaperPicture::newFileName(QStringLiteral("/home/a/Photo.JPG"));
        QVERIFY2(QRegularExpression(QStringLiteral("^wallpaper-[0-9A-F]{8}\\.jpg$")).match(name).hasMatch(),
            qPrintable(name));
    }

    void aSecondPictureReplacesTheFirst()
    {
        PreferencesStore preferences(m_root.filePath(QStringLiteral("preferences.json")));
        const WallpaperPicture::Outcome first = WallpaperPicture::store(chosen(), folder(), preferences, files());
        QVERIFY(first.fileName);
        QCOMPARE(DesktopSettings(preferences.completeView()).pictureFile, first.fileName);
        QCOMPARE(DesktopSettings(preferences.completeView()).wallpaper, WallpaperChoice::picture);

        const WallpaperPicture::Outcome second = WallpaperPicture::store(chosen(), folder(), preferences, files());
        QVERIFY(second.fileName && second.fileName != first.fileName);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList { *second.fileName });
        QCOMPARE(DesktopSettings(preferences.completeView()).pictureFile, second.fileName);
    }

    void theFolderInsideTheLibraryIsPrivate()
    {
        const mode_t umaskBefore = ::umask(022);
        PreferencesStore preferences(m_root.filePath(QStringLiteral("preferences.json")));
        const WallpaperPicture::Outcome stored = WallpaperPicture::store(chosen(), folder(), preferences, files());
        ::umask(umaskBefore);
        QVERIFY(stored.fileName);
        QCOMPARE(QFileInfo(folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
            QFile::Permissions());
        QFile copy(QDir(folder()).filePath(*stored.fileName));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("picture"));
    }

    void aFailedCopyChangesNothing_data()
    {
        QTest::addColumn<bool>("folderFails");
        QTest::newRow("copy") << false;
        QTest::newRow("folder") << true;
    }
    void aFailedCopyChangesNothing()
    {
        QFETCH(bool, folderFails);
        PreferencesStore preferences(m_root.filePath(QStringLiteral("preferences.json")));
        const WallpaperPicture::Outcome first = WallpaperPicture::store(chosen(), folder(), preferences, files());
        QVERIFY(first.fileName);
        QStringList removed;
        const WallpaperPicture::Outcome failed
            = WallpaperPicture::store(chosen(), folder(), preferences, files(!folderFails, folderFails, &removed));
        QVERIFY(!failed.fileName);
        QVERIFY(!failed.error.isEmpty());
        QVERIFY(removed.isEmpty());
        QCOMPARE(DesktopSettings(preferences.completeView()).pictureFile, first.fileName);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList { *first.fileName });
    }

    void aStoredNameOutsideTheFolderIsNeverDeleted_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("parent") << "../victim.txt";
        QTest::newRow("absolute") << "VICTIM";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    void aStoredNameOutsideTheFolderIsNeverDeleted()
    {
        QFETCH(QString, stored);
        const QString victim = m_root.filePath(QStringLiteral("victim.txt"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (stored == QLatin1String("VICTIM"))
            stored = victim;
        PreferencesStore preferences(m_root.filePath(QStringLiteral("preferences.json")));
        QVERIFY(preferences.set(DesktopSettings::Key::pictureFile, stored));
        QStringList removed;
        QVERIFY(WallpaperPicture::store(chosen(), folder(), preferences, files(false, false, &removed)).fileName);
        QVERIFY(removed.isEmpty());
        QVERIFY(QFile::exists(victim));
        QVERIFY(QDir(m_root.path()).exists());
    }
};

QTEST_MAIN(WallpaperPictureTest)
#include "tst_wallpaperpicture.moc"
