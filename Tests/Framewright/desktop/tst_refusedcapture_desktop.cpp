// FW_OPTIMISED_PROGRAM=1
// A capture the library refuses (its index is damaged) still reaches the clipboard and the export
// folder while the alert that says so is on screen, not only once the user has answered it.

#include "FramewrightCore/Library/LibraryLock.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace ProgramDriver;

class RefusedCaptureTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    QString m_exports;

    QStringList exported() const { return QDir(m_exports).entryList(QDir::Files); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(markSetupShown());
        m_exports = QDir::homePath() + QStringLiteral("/Exports");
        QVERIFY(QDir().mkpath(m_exports));
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("exportDirectory"), m_exports));
        QVERIFY(preferences.set(QStringLiteral("afterScreenshotSave"), true));
        QVERIFY(preferences.set(QStringLiteral("afterScreenshotCopy"), true));
    }

    void cleanupTestCase() { endProgram(m_program); }

    void theCopyAndTheExportDoNotWaitForTheAlert()
    {
        QVERIFY(QDir(libraryRoot()).removeRecursively());
        QVERIFY(QDir().mkpath(libraryRoot()));
        QFile index(libraryRoot() + QStringLiteral("/history.json"));
        QVERIFY(index.open(QIODevice::WriteOnly) && index.write("[{\"id\": ") > 0);
        index.close();
        QVERIFY(startProgram(m_program));
        QTRY_VERIFY_WITH_TIMEOUT(LibraryLock::heldElsewhere(libraryRoot()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
        const qint64 pid = m_program.processId();

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }));
        // The launch may have shown an alert of its own about the damaged index; the capture adds one.
        QTRY_VERIFY_WITH_TIMEOUT(!alerts(pid).isEmpty(), 20000);
        // No one answers: the picture is exported and on the clipboard all the same.
        QTRY_COMPARE_WITH_TIMEOUT(exported().size(), 1, 20000);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(QImage(QDir(m_exports).filePath(exported().first())).size(), screen);
        QTRY_COMPARE_WITH_TIMEOUT(clipboardImage().size(), screen, 20000);
        QVERIFY(!alerts(pid).isEmpty());
        // A quit with the alert still up ends the program as usual.
        QVERIFY(stopProgram(m_program));
        QCOMPARE(exported().size(), 1);
    }
};

QTEST_MAIN(RefusedCaptureTest)
#include "tst_refusedcapture_desktop.moc"
