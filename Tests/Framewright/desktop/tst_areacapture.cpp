#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/DimProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"
#include "Support/VirtualMonitors.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace ProgramDriver;

namespace { } // namespace

// The first whole screenshot, as a user takes it: the real program, its hot keys and its tray menu,
// a drag over a window of a known picture, and what ends up in the library, on the clipboard (read by
// another program) and in the export folder.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class AreaCaptureTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_pattern;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_patternFrame { 200, 200, 500, 400 };
    QString m_exports;

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QList<LibraryItem> records() const
    {
        const LibraryResult<QList<LibraryItem>> items = LibraryHistoryStore(libraryRoot()).load();
        return items ? items.value() : QList<LibraryItem>();
    }
    QImage stored(const LibraryItem &item) const { return QImage(LibraryHistoryStore(libraryRoot()).filePath(item)); }

    // The overlay is up when the pattern shows dimmed (at a spot clear of the message in the middle of
    // the display and of the areas dragged here).
    bool overlayShown()
    {
        return dimmedAt(*m_grabber, m_pattern->picture(), m_patternFrame.topLeft(), QPoint(30, 380));
    }
    bool patternShown() { return samePixels(m_grabber->grabArea(m_patternFrame, false).image, m_pattern->picture()); }

    // Presses the shortcut until the overlay comes up (the program registers its hot keys shortly
    // after it starts).
    bool openWithHotKey(const QString &keys)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!xdotool({ QStringLiteral("key"), keys }))
                return false;
            if (QTest::qWaitFor([this] { return overlayShown(); }, 1000))
                return true;
        }
        return false;
    }

    bool chooseFromTrayMenu(int item)
    {
        // The library window opens at launch too: the driver tells the icon by its size.
        return ProgramDriver::chooseFromTrayMenu(m_program.processId(), QStringList(item, QStringLiteral("Down")));
    }

    bool drag(QPoint from, QPoint to)
    {
        const QPoint middle = (from + to) / 2;
        return xdotool({ QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(middle.x()),
            QString::number(middle.y()), QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
            QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Return") });
    }

    QStringList exported() const { return QDir(m_exports).entryList(QDir::Files, QDir::Name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Two displays side by side; the pattern is on the left one.
        QString error;
        QVERIFY2(
            splitScreenIntoMonitors(
                { { "left", QRect(0, 0, 1280, 1080), true }, { "right", QRect(1280, 0, 640, 1080), false } }, &error),
            qPrintable(error));
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);

        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_pattern = PatternWindow::showAt(
            PatternWindow::pattern(m_patternFrame.size()), m_patternFrame.topLeft(), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_pattern);
        QTRY_VERIFY(patternShown());

        m_exports = QDir::homePath() + QStringLiteral("/Exports");
        QVERIFY(QDir().mkpath(m_exports));
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("exportDirectory"), m_exports));
            QVERIFY(preferences.set(QStringLiteral("afterScreenshotSave"), true));
        }
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void hotKeyDragAndReturnStoreCopyAndSave()
    {
        QVERIFY(xdotool({ "mousemove", "600", "700" }));
        QVERIFY(openWithHotKey(QStringLiteral("ctrl+alt+super+4")));
        QVERIFY(drag(QPoint(250, 260), QPoint(450, 400)));

        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20000);
        const LibraryItem item = records().first();
        const QImage expected = m_pattern->picture().copy(50, 60, 200, 140);
        QString why;
        QVERIFY2(samePixels(stored(item), expected, &why), qPrintable(why));
        QCOMPARE(*item.source, LibraryCaptureSource::area);

        // Another program reads the capture from the clipboard, after the overlay has closed.
        QTRY_VERIFY_WITH_TIMEOUT(samePixels(clipboardImage(), expected), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(exported().size(), 1, 10000);
        QCOMPARE(exported().first(), item.captureFileName->fileName(QStringLiteral("png")));
        QVERIFY(samePixels(QImage(m_exports + QLatin1Char('/') + exported().first()), expected));
        QTRY_VERIFY(keyboardIsFree());
        QTRY_VERIFY(patternShown());
    }

    void escapeCancelsWithNothingStored()
    {
        QVERIFY(openWithHotKey(QStringLiteral("ctrl+alt+super+4")));
        // The overlay shows before it has taken the keyboard; a key pressed in between goes elsewhere.
        QTRY_VERIFY(!keyboardIsFree());
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY(patternShown());
        QTRY_VERIFY(keyboardIsFree());
        QTest::qWait(500);
        QCOMPARE(records().size(), 1);
        QCOMPARE(exported().size(), 1);
    }

    void theTrayMenuCapturesAnArea()
    {
        // "Capture Area" is the second item of the tray menu.
        QVERIFY(chooseFromTrayMenu(2));
        QTRY_VERIFY_WITH_TIMEOUT(overlayShown(), 10000);
        QVERIFY(drag(QPoint(300, 300), QPoint(420, 380)));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 2, 20000);
        QVERIFY(samePixels(stored(records().first()), m_pattern->picture().copy(100, 100, 120, 80)));
        QTRY_VERIFY(samePixels(clipboardImage(), m_pattern->picture().copy(100, 100, 120, 80)));
        QTRY_VERIFY(keyboardIsFree());
    }

    void previousAreaRepeatsTheRegion()
    {
        // "Capture Previous Area" is the fourth item.
        QVERIFY(chooseFromTrayMenu(4));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 3, 20000);
        const LibraryItem item = records().first();
        QVERIFY(samePixels(stored(item), m_pattern->picture().copy(100, 100, 120, 80)));
        QCOMPARE(*item.source, LibraryCaptureSource::area);
        QTRY_VERIFY(keyboardIsFree());
    }

    void fullScreenCapturesThePointersDisplay()
    {
        QVERIFY(xdotool({ "mousemove", "1500", "500" }));
        // The display as it was at the key press. The program's own windows there (the tray icon at the
        // top, the cards of earlier captures at the bottom) change with the capture, so only the rest is compared.
        const QRect unchanged(0, 30, 640, 770);
        const QImage before = m_grabber->grabArea(QRect(1280, 0, 640, 1080), false).image.copy(unchanged);
        QVERIFY(xdotool({ "key", "ctrl+alt+super+3" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 4, 20000);
        const LibraryItem item = records().first();
        QCOMPARE(*item.source, LibraryCaptureSource::fullscreen);
        QCOMPARE(stored(item).size(), QSize(640, 1080));
        QVERIFY(samePixels(stored(item).copy(unchanged), before));
        // The next capture is of the left display once this one's picture has flown to its card: the
        // stack follows the pointer, and a flight still in the air would cross the left display.
        QVERIFY(QTest::qWaitFor(
            [this] {
                return ProgramDriver::windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Shutter$"))
                    .isEmpty();
            },
            10000));

        QVERIFY(xdotool({ "mousemove", "600", "700" }));
        QVERIFY(xdotool({ "key", "ctrl+alt+super+3" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 5, 20000);
        const QImage left = stored(records().first());
        QCOMPARE(left.size(), QSize(1280, 1080));
        QString why;
        if (!samePixels(left.copy(m_patternFrame), m_pattern->picture(), &why))
            left.save(QDir::tempPath() + QStringLiteral("/fullscreen-left.png"));
        QVERIFY2(samePixels(left.copy(m_patternFrame), m_pattern->picture()), qPrintable(why));
    }

    // A full-screen capture taken while the previous capture's picture still flies to its card leaves
    // the flight out: neither its white flash nor its card is in the picture. Two rounds, since the
    // flight is in the air for half a second.
    void aCaptureLeavesAFlightInTheAirOut()
    {
        const auto flying
            = [this] { return !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Shutter$")).isEmpty(); };
        QVERIFY(xdotool({ "mousemove", "600", "700" }));
        for (int round = 0; round < 2; ++round) {
            QVERIFY(QTest::qWaitFor([&] { return !flying(); }, 10000));
            const qsizetype before = records().size();
            QVERIFY(xdotool({ "key", "ctrl+alt+super+3" }));
            QVERIFY(QTest::qWaitFor(flying, 10000));
            QVERIFY(xdotool({ "key", "ctrl+alt+super+3" }));
            QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 2, 40000);
            const QImage taken = stored(records().first());
            QCOMPARE(taken.size(), QSize(1280, 1080));
            QString why;
            if (!samePixels(taken.copy(m_patternFrame), m_pattern->picture(), &why))
                taken.save(QDir::tempPath() + QStringLiteral("/fullscreen-during-flight.png"));
            QVERIFY2(samePixels(taken.copy(m_patternFrame), m_pattern->picture()),
                qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
        }
    }
};

QTEST_MAIN(AreaCaptureTest)
#include "tst_areacapture.moc"
