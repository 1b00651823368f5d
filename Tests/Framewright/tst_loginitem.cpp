#include "Framewright/Shell/LoginItem.h"
#include "Platform/Desktop/AutostartEntry.h"
#include "Platform/Updates/UpdateInstallRoot.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/UpdateTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// The login item of a self-updating copy names the copy's current link, so that the login starts
// whichever version is current then, not the one that happened to write the item.
class LoginItemTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;
    QString m_root;

    QString versionProgram(const QString &version) const
    {
        return m_root + QStringLiteral("/versions/") + version + QStringLiteral("/bin/lumatrope");
    }

    // Unpacks `version` beside the others and makes it current, as an update does.
    bool update(const QString &version) const
    {
        QDir().mkpath(QFileInfo(versionProgram(version)).path());
        QFile program(versionProgram(version));
        if (!program.open(QIODevice::WriteOnly) || program.write("#!/bin/sh\nexit 0\n") < 0)
            return false;
        program.close();
        return program.setPermissions(program.permissions() | QFile::ExeOwner)
            && UpdateInstallRoot(m_root).makeCurrent(version).isEmpty();
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<IsolatedEnvironment>();
        m_root = m_env->root() + QStringLiteral("/lib/lumatrope");
        QVERIFY(UpdateTestKit::makeInstallRoot(m_root, QStringLiteral("1.0.0")));
    }
    void cleanup() { m_env.reset(); }

    void namesTheProgramToStart_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("named");
        QTest::newRow("self-updating copy") << "/versions/1.0.0/bin/lumatrope"
                                            << "/current/bin/lumatrope";
        QTest::newRow("build tree") << "/build/bin/lumatrope"
                                    << "/build/bin/lumatrope";
        // A package's program sits in /usr/bin, outside any self-updating root.
        QTest::newRow("distribution package") << "/usr/bin/lumatrope"
                                              << "/usr/bin/lumatrope";
    }
    void namesTheProgramToStart()
    {
        QFETCH(QString, running);
        QFETCH(QString, named);
        QVERIFY(!LoginItem::isOn());
        LoginItem::set(true, m_root + running);
        QVERIFY(LoginItem::isOn());
        QCOMPARE(AutostartEntry::program(), m_root + named);
        LoginItem::set(false, m_root + running);
        QVERIFY(!LoginItem::isOn());
    }

    // Switched on under 1.0.0, then updated to 1.1.0 and 1.2.0: the login starts the newest each time.
    void followsUpdates()
    {
        LoginItem::set(true, versionProgram(QStringLiteral("1.0.0")));
        QVERIFY(update(QStringLiteral("1.1.0")));
        LoginItem::refresh(versionProgram(QStringLiteral("1.1.0")));
        QVERIFY(update(QStringLiteral("1.2.0")));
        LoginItem::refresh(versionProgram(QStringLiteral("1.2.0")));
        QVERIFY(LoginItem::isOn());
        QCOMPARE(AutostartEntry::program(), m_root + QStringLiteral("/current/bin/lumatrope"));
        QCOMPARE(QFileInfo(AutostartEntry::program()).canonicalFilePath(),
            QFileInfo(versionProgram(QStringLiteral("1.2.0"))).canonicalFilePath());
    }

    // An entry written by an older version names its own folder; the new version's first start
    // mends it. Entries that name anything else are the user's or another copy's: left alone.
    void mendsAnEntryNamingAVersionFolder_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("mended");
        QTest::newRow("older version's folder") << "/versions/1.0.0/bin/lumatrope" << true;
        QTest::newRow("another copy") << "/elsewhere/bin/lumatrope" << false;
    }
    void mendsAnEntryNamingAVersionFolder()
    {
        QFETCH(QString, written);
        QFETCH(bool, mended);
        QVERIFY(AutostartEntry::setEnabled(true, m_root + written));
        QVERIFY(update(QStringLiteral("1.1.0")));
        LoginItem::refresh(versionProgram(QStringLiteral("1.1.0")));
        QCOMPARE(AutostartEntry::program(), m_root + (mended ? QStringLiteral("/current/bin/lumatrope") : written));
    }

    // Switched off, it stays off.
    void leavesAnEntryThatIsOff()
    {
        LoginItem::refresh(versionProgram(QStringLiteral("1.0.0")));
        QVERIFY(!LoginItem::isOn());
        QVERIFY(!QFile::exists(AutostartEntry::filePath()));
    }
};

QTEST_GUILESS_MAIN(LoginItemTest)
#include "tst_loginitem.moc"
