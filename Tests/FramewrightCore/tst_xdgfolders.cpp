/*
 * Checks how the XDG base folders are read from the environment and which defaults replace
 * unusable values. Each row sets the variables in an IsolatedEnvironment of its own and then asks
 * XdgFolders for the result. The homes test also asks the library and the preferences for their
 * paths, which must start from the same folders.
 */
#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Storage/XdgFolders.h"
#include "Support/IsolatedEnvironment.h"

#include <QTest>

class XdgFoldersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homes_data()
    {
        QTest::addColumn<QByteArray>("value"); // null: unset
        QTest::addColumn<QString>("dataBelowRoot"); // empty: the value itself, cleaned
        QTest::addColumn<QString>("configBelowRoot");
        QTest::newRow("unset") << QByteArray() << QStringLiteral("/home/.local/share")
                               << QStringLiteral("/home/.config");
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("/home/.local/share")
                               << QStringLiteral("/home/.config");
        // A relative path is treated as if the variable were unset.
        QTest::newRow("relative") << QByteArray("rel/x") << QStringLiteral("/home/.local/share")
                                  << QStringLiteral("/home/.config");
        // The doubled and the trailing slash are cleaned away, so /srv/x is expected.
        QTest::newRow("absolute") << QByteArray("/srv//x/") << QString() << QString();
    }

    // Every reader of a home folder (the library, the preferences) takes the same fallback.
    void homes()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, dataBelowRoot);
        QFETCH(QString, configBelowRoot);
        IsolatedEnvironment env;
        env.setVariable("XDG_DATA_HOME", value);
        env.setVariable("XDG_CONFIG_HOME", value);
        // The root is known only once the environment exists, so the rows hold just the part below
        // it and the full path is put together here.
        const QString data = dataBelowRoot.isEmpty() ? QStringLiteral("/srv/x") : env.root() + dataBelowRoot;
        const QString config = configBelowRoot.isEmpty() ? QStringLiteral("/srv/x") : env.root() + configBelowRoot;
        QCOMPARE(XdgFolders::dataHome(), data);
        QCOMPARE(XdgFolders::configHome(), config);
        QCOMPARE(LibraryLocation::rootPath(), data + QLatin1String("/Framewright"));
        QCOMPARE(PreferencesStore::standardFilePath(),
            config + QLatin1String("/com.quillmoor.framewright/preferences.json"));
    }

    void dataDirs_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("expected");
        const QStringList standard { QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share") };
        QTest::newRow("unset") << QByteArray() << standard;
        // No entry is absolute, so the standard pair is returned and not an empty list.
        QTest::newRow("only relative") << QByteArray("a:b") << standard;
        // Of the four entries, the relative and the empty one are dropped. The other two keep
        // their order, and /opt/x/ loses its slash.
        QTest::newRow("listed") << QByteArray("/opt/x/:rel::/usr/share")
                                << QStringList { QStringLiteral("/opt/x"), QStringLiteral("/usr/share") };
    }

    void dataDirs()
    {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, expected);
        IsolatedEnvironment env;
        env.setVariable("XDG_DATA_DIRS", value);
        QCOMPARE(XdgFolders::dataDirs(), expected);
    }
};

QTEST_GUILESS_MAIN(XdgFoldersTest)
#include "tst_xdgfolders.moc"
