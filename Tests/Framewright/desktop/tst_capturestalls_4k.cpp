#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace ProgramDriver;

namespace { } // namespace

// A full-screen and an area capture of a 3840 x 2160 screen through the real hot keys, with the
// program's event-loop probe on: the clipboard must hold each capture, and the test reports the
// longest time the GUI thread was kept from its events and how long the clipboard took after the
// release (the figures are the benchmark's to judge; under the sanitizers they only inform).
class CaptureStallsTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    QString m_probe;

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    qsizetype recordCount() const { return records(libraryRoot()).size(); }
    bool areaRecorded(const QSize &pixels) const
    {
        const QList<LibraryItem> items = records(libraryRoot());
        return std::any_of(items.begin(), items.end(), [&pixels](const LibraryItem &item) {
            return item.source == LibraryCaptureSource::area
                && QSize(int(item.pixelWidth.value_or(0)), int(item.pixelHeight.value_or(0))) == pixels;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(3840, 2160));
        QVERIFY(ProgramDriver::markSetupShown());
        m_probe = QDir::homePath() + QStringLiteral("/stalls.txt");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FRAMEWRIGHT_STALL_PROBE"), m_probe);
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(ProgramDriver::executable(), {});
        QVERIFY(m_program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(m_program.processId()).isEmpty(), 30000);
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_program.processId()), SIGTERM);
            QVERIFY(m_program.waitForFinished(20000));
        }
    }

    void fullScreenCapture()
    {
        QVERIFY(xdotool({ "mousemove", "1900", "1000" }));
        // The hot keys are grabbed shortly after the icon shows: press until a capture arrives.
        const qint64 pressed = monotonicNs();
        QVERIFY(QTest::qWaitFor(
            [this] {
                if (recordCount() > 0)
                    return true;
                xdotool({ "key", "ctrl+alt+super+3" });
                return QTest::qWaitFor([this] { return recordCount() > 0; }, 3000);
            },
            60000));
        QTRY_VERIFY_WITH_TIMEOUT(clipboardImage().size() == QSize(3840, 2160), 20000);
        const qint64 done = monotonicNs();
        qInfo("full screen: longest GUI stall %.1f ms, hot key to clipboard %.0f ms",
            longestStallMs(stalls(m_probe), pressed, done), double(done - pressed) / 1e6);
    }

    void areaCapture()
    {
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        QVERIFY(xdotool({ "key", "ctrl+alt+super+4" }));
        // The overlay takes the keyboard once it is up.
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 20000);
        QVERIFY(xdotool(
            { "mousemove", "400", "300", "mousedown", "1", "mousemove", "1400", "900", "mousemove", "2400", "1500" }));
        const qint64 released = monotonicNs();
        QVERIFY(xdotool({ "mouseup", "1" }));
        QTRY_VERIFY_WITH_TIMEOUT(clipboardImage().size() == QSize(2000, 1200), 20000);
        const qint64 onClipboard = monotonicNs();
        // A full-screen press repeated on a slow start may land late: the area's own record is looked for.
        QTRY_VERIFY_WITH_TIMEOUT(areaRecorded(QSize(2000, 1200)), 20000);
        qInfo("area: longest GUI stall %.1f ms, release to clipboard %.0f ms",
            longestStallMs(stalls(m_probe), released, onClipboard), double(onClipboard - released) / 1e6);
    }
};

QTEST_MAIN(CaptureStallsTest)
#include "tst_capturestalls_4k.moc"
