#include "Platform/Paths/Paths.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class PathsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void libraryRoot_data()
    {
        QTest::addColumn<QByteArray>("override");
        QTest::addColumn<QString>("expectedBelowRoot"); // empty: the override itself
        QTest::newRow("unset") << QByteArray() << QStringLiteral("/data/Framewright");
        QTest::newRow("empty counts as unset") << QByteArray("") << QStringLiteral("/data/Framewright");
        QTest::newRow("set") << QByteArray("/srv/captures") << QString();
    }

    void libraryRoot()
    {
        QFETCH(QByteArray, override);
        QFETCH(QString, expectedBelowRoot);
        IsolatedEnvironment env;
        env.setVariable("FRAMEWRIGHT_LIBRARY_ROOT", override);
        const QString expected
            = expectedBelowRoot.isEmpty() ? QString::fromLatin1(override) : env.root() + expectedBelowRoot;
        QCOMPARE(Paths::libraryRoot(), expected);
    }

    void xdgFolders()
    {
        IsolatedEnvironment env;
        QCOMPARE(Paths::modelFolder(), env.dataHome() + QLatin1String("/com.quillmoor.framewright/ImageRecognition"));
        QCOMPARE(Paths::wallpaperFolder(), env.dataHome() + QLatin1String("/Framewright/Wallpaper"));
        QCOMPARE(
            Paths::preferencesFile(), env.configHome() + QLatin1String("/com.quillmoor.framewright/preferences.json"));
        QCOMPARE(Paths::autostartFile(), env.configHome() + QLatin1String("/autostart/lumatrope.desktop"));

        // A relative XDG value is invalid by the XDG rules and falls back to the home default.
        env.setVariable("XDG_DATA_HOME", "relative/data");
        QCOMPARE(Paths::dataHome(), env.root() + QLatin1String("/home/.local/share"));
    }

    // Runs first in its own TMPDIR; the folder's name is then fixed for this process.
    void privateTemporaryFolderIsPrivateAndRefusesAForeignOne()
    {
        IsolatedEnvironment env;
        const QString expected = env.tempDir() + QStringLiteral("/lumatrope-%1").arg(::getuid());

        // Someone left the expected name open to everyone: it must not be used.
        QVERIFY(QDir().mkpath(expected));
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);

        QString error;
        const QString folder = Paths::privateTemporaryFolder(&error);
        QVERIFY2(!folder.isEmpty(), qPrintable(error));
        QVERIFY(folder != expected);
        QVERIFY(folder.startsWith(expected + QLatin1Char('-')));
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        QCOMPARE(info.st_uid, ::getuid());
        QCOMPARE(Paths::privateTemporaryFolder(), folder); // stable for the run

        const QString drags = Paths::temporaryFolder(QStringLiteral("Lumatrope Drags"), &error);
        QCOMPARE(drags, folder + QLatin1String("/Lumatrope Drags"));
        QVERIFY(QFileInfo(drags).isDir());
    }

    void runtimeFoldersSitBesideTheExecutable()
    {
        const QString bin = QCoreApplication::applicationDirPath();
        QCOMPARE(Paths::resourceFolder(), QDir::cleanPath(bin + QLatin1String("/../share/lumatrope")));
        QVERIFY(Paths::searchRuntimeFolder().startsWith(
            QDir::cleanPath(bin + QLatin1String("/../libexec/lumatrope/SearchRuntime/"))));
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "tst_paths.moc"
