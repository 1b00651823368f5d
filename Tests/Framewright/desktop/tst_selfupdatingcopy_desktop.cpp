#include "Platform/Desktop/AutostartEntry.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ProgramDriver;

// The program as a self-updating copy lays it out (versions/<version>/ and a current link), started
// as the newest version after an update: its login item, written by the version before, is mended to
// start whatever is current, and the versions before it go but one.
class tst_SelfUpdatingCopy : public QObject
{
    Q_OBJECT

private slots:
    void startingTheNewVersionSettlesTheCopy();
};

void tst_SelfUpdatingCopy::startingTheNewVersionSettlesTheCopy()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.filePath(QStringLiteral("lumatrope"));
    const QString running = QStringLiteral(FW_PROGRAM_VERSION);
    const QString executable = installProgram(root + QStringLiteral("/versions/") + running);
    QVERIFY(!executable.isEmpty());
    for (const char *older : { "0.0.8", "0.0.9" }) {
        const QString bin = root + QStringLiteral("/versions/") + QString::fromLatin1(older) + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(QStringLiteral("/bin/true"), bin + QStringLiteral("/lumatrope")));
    }
    QVERIFY(QFile::link(QStringLiteral("versions/") + running, root + QStringLiteral("/current")));
    // Switched on under 0.0.9, which named its own folder.
    QVERIFY(AutostartEntry::setEnabled(true, root + QStringLiteral("/versions/0.0.9/bin/lumatrope")));

    QProcess program;
    QVERIFY(startInstalledProgram(program, executable));
    const auto stop = qScopeGuard([&program] { endProgram(program); });
    QTRY_COMPARE_WITH_TIMEOUT(AutostartEntry::program(), root + QStringLiteral("/current/bin/lumatrope"), 30000);
    QVERIFY(AutostartEntry::isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(root + QStringLiteral("/versions/0.0.8")), 30000);
    QVERIFY(stopProgram(program));

    QStringList left = QDir(root + QStringLiteral("/versions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, (QStringList { QStringLiteral("0.0.9"), running }));
    QCOMPARE(QFile::symLinkTarget(root + QStringLiteral("/current")), root + QStringLiteral("/versions/") + running);
}

QTEST_MAIN(tst_SelfUpdatingCopy)
#include "tst_selfupdatingcopy_desktop.moc"
