/*
 * Checks how the login autostart entry is written, read back and removed, and how a program path
 * is escaped for its Exec line. QTest calls init and cleanup around each test function and each
 * data row, so every case starts with its own isolated config folder. Reading is tested with raw
 * contents put in place by writeEntry, writing by going through setEnabled and looking at the
 * file.
 */
#include "Platform/Desktop/AutostartEntry.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

class AutostartEntryTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;

    // Puts contents where AutostartEntry looks for them. The folder is made first because
    // QFile::open does not create missing folders.
    void writeEntry(const QByteArray &contents)
    {
        QDir().mkpath(m_env->configHome() + QLatin1String("/autostart"));
        QFile file(AutostartEntry::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<IsolatedEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void livesInTheAutostartFolder()
    {
        QCOMPARE(AutostartEntry::filePath(), m_env->configHome() + QLatin1String("/autostart/lumatrope.desktop"));
    }

    void switchesOnAndOff()
    {
        QVERIFY(!AutostartEntry::isEnabled());
        QVERIFY(AutostartEntry::setEnabled(true, QStringLiteral("/opt/Lumatrope Apps/bin/lumatrope")));
        QVERIFY(AutostartEntry::isEnabled());
        QFile file(AutostartEntry::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY(contents.startsWith("[Desktop Entry]\n"));
        QVERIFY(contents.contains("\nType=Application\n"));
        // The path holds a space, so it must stand in quotes, while the argument stays outside
        // them as a word of its own.
        QVERIFY(contents.contains("\nExec=\"/opt/Lumatrope Apps/bin/lumatrope\" --at-login\n"));
        file.close();

        QVERIFY(AutostartEntry::setEnabled(false, QString()));
        QVERIFY(!AutostartEntry::isEnabled());
        // Off means the file is gone, not that it stays with Hidden=true.
        QVERIFY(!QFile::exists(AutostartEntry::filePath()));
        QVERIFY(AutostartEntry::setEnabled(false, QString())); // already off
    }

    void readsTheDesktopsOwnSwitches_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain entry") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=x\nHidden=true\n") << false;
        QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nExec=x\nHidden=false\n") << true;
        QTest::newRow("disabled by GNOME key")
            << QByteArray("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n") << false;
        // Hidden=true stands under the action's group here, so the entry itself still counts as
        // enabled.
        QTest::newRow("keys of another group do not count")
            << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n") << true;
        // The file exists but has no [Desktop Entry] group: being there is not enough to count as
        // enabled.
        QTest::newRow("not a desktop entry") << QByteArray("garbage\n") << false;
    }

    void readsTheDesktopsOwnSwitches()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, enabled);
        writeEntry(contents);
        QCOMPARE(AutostartEntry::isEnabled(), enabled);
    }

    void turningOnRewritesAHiddenEntry()
    {
        // If Hidden=true survived the rewrite, isEnabled would still answer false.
        writeEntry("[Desktop Entry]\nExec=x\nHidden=true\n");
        QVERIFY(AutostartEntry::setEnabled(true, QStringLiteral("/usr/bin/lumatrope")));
        QVERIFY(AutostartEntry::isEnabled());
    }

    void quotesTheProgramPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/lumatrope") << QStringLiteral("\"/usr/bin/lumatrope\"");
        QTest::newRow("space") << QStringLiteral("/a b/l") << QStringLiteral("\"/a b/l\"");
        // Two layers of escaping apply: quoting turns " into \", then the string value doubles the
        // backslash, giving \\" in the file.
        QTest::newRow("quote") << QStringLiteral("/a\"b/l") << QStringLiteral("\"/a\\\\\"b/l\"");
        QTest::newRow("dollar") << QStringLiteral("/a$b/l") << QStringLiteral("\"/a\\\\$b/l\"");
        // The same two layers turn one backslash into two and then into four.
        QTest::newRow("backslash") << QStringLiteral("/a\\b/l") << QStringLiteral("\"/a\\\\\\\\b/l\"");
        // A lone % would start a field code (%F).
        QTest::newRow("percent") << QStringLiteral("/100%/l") << QStringLiteral("\"/100%%/l\"");
    }

    void quotesTheProgramPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(AutostartEntry::execValue(path), exec);
    }
};

QTEST_GUILESS_MAIN(AutostartEntryTest)
#include "tst_autostartentry.moc"
