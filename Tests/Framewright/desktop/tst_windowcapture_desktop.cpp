#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/QtConnection.h"
#include "Platform/X11/Windows/WindowStacking.h"
#include "Support/DimProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace ProgramDriver;

namespace {

// The children of the root window, bottom first.
QList<quint32> rootStacking()
{
    QList<quint32> children;
    xcb_connection_t *c = QtConnection::connection();
    if (!c)
        return children;
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(QtConnection::rootWindow())), nullptr);
    if (!tree)
        return children;
    const xcb_window_t *ids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        children.append(ids[i]);
    std::free(tree);
    return children;
}

const QString windowKeys = QStringLiteral("ctrl+alt+super+7");
const QString timerKeys = QStringLiteral("ctrl+alt+super+8");
const QString libraryKeys = QStringLiteral("ctrl+alt+super+9");

} // namespace

// Capture Window and the self-timer as a user takes them: the real program, its hot keys, a window
// of a known picture managed by the window manager, and what the library holds afterwards.
class WindowCaptureDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_pattern;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    QRect m_patternFrame; // where the pattern shows on screen
    int m_programWindows = 0; // the program's visible windows at rest (the tray icon)

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QList<LibraryItem> records() const { return ProgramDriver::records(libraryRoot()); }
    QImage stored(const LibraryItem &item) const { return QImage(LibraryHistoryStore(libraryRoot()).filePath(item)); }
    QImage screen() const { return m_grabber->grabArea(QRect(0, 0, 1920, 1080), false).image; }
    int programWindows() const { return int(visibleWindows(m_program.processId()).size()); }

    bool moveTo(QPoint at) { return xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) }); }
    // Presses the hot key until the program holds the keyboard (the picker or the area overlay is up).
    bool open(const QString &keys)
    {
        return pressUntil(keys, [] { return !keyboardIsFree(); });
    }
    bool patternDimmed()
    {
        return dimmedAt(*m_grabber, m_pattern->picture(), m_patternFrame.topLeft(), QPoint(30, 30));
    }
    bool patternShown() { return samePixels(m_grabber->grabArea(m_patternFrame, false).image, m_pattern->picture()); }
    void expectNothingStored(int count)
    {
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(programWindows(), m_programWindows, 10000);
        // Nothing may arrive late either.
        QTest::qWait(1500);
        QCOMPARE(records().size(), count);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_pattern = std::make_unique<PatternWindow>(PatternWindow::pattern(QSize(400, 300)));
        m_pattern->setTitle(QStringLiteral("Pattern"));
        m_pattern->setPosition(300, 250);
        m_pattern->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pattern.get()));
        std::optional<QPoint> at;
        QTRY_VERIFY((at = locate(screen(), m_pattern->picture())).has_value());
        m_patternFrame = QRect(*at, m_pattern->picture().size());

        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            const auto key = [](KeyCode code) {
                return QVariantList { qint64(KeyCodes::raw(code)),
                    qint64(ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super)) };
            };
            QVERIFY(preferences.set(QStringLiteral("globalShortcuts"),
                QVariantMap { { QStringLiteral("window"), key(KeyCode::digit7) },
                    { QStringLiteral("timer"), key(KeyCode::digit8) },
                    { QStringLiteral("history"), key(KeyCode::digit9) } }));
            // The bare window by default; Shift at the click asks for the wallpaper.
            QVERIFY(preferences.set(QStringLiteral("windowScreenshotBackground"), QStringLiteral("transparent")));
            QVERIFY(preferences.set(QStringLiteral("desktopWallpaper"), QStringLiteral("color")));
            QVERIFY(preferences.set(QStringLiteral("desktopWallpaperColor"), QStringLiteral("#102030")));
            // Long enough for the count to be seen and stopped on a loaded machine.
            QVERIFY(preferences.set(QStringLiteral("selfTimerSeconds"), qint64(4)));
            // No cards: the test counts the picker's windows, and a card would cover the wallpaper.
            QVERIFY(preferences.set(QStringLiteral("afterScreenshotQuickAccess"), false));
        }
        QVERIFY(startProgram(m_program));
        QVERIFY(closeLaunchLibraryWindow(m_program.processId()));
        QTRY_VERIFY_WITH_TIMEOUT(programWindows() > 0, 20000);
        m_programWindows = programWindows();
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void escapeInThePickerStoresNothing()
    {
        QVERIFY(moveTo(m_patternFrame.center()));
        QVERIFY(open(windowKeys));
        QVERIFY(xdotool({ "key", "Escape" }));
        expectNothingStored(0);
        QTRY_VERIFY(patternShown());
    }

    // The hint bar and the name of the window under the pointer lie above the full-screen still.
    void theHintAndTheWindowsNameShowAboveTheStill()
    {
        QVERIFY(moveTo(m_patternFrame.center()));
        QVERIFY(open(windowKeys));
        const auto above = [this](const QString &name) {
            const QStringList shown = windowsNamed(m_program.processId(), name);
            if (shown.isEmpty())
                return false;
            const std::optional<quint32> own = WindowStacking::topLevel(shown.first().toUInt());
            const QList<quint32> stacking = rootStacking();
            qsizetype still = -1;
            for (const QString &window : visibleWindows(m_program.processId())) {
                const std::optional<QRect> frame = windowGeometry(window);
                const std::optional<quint32> top = WindowStacking::topLevel(window.toUInt());
                if (frame && frame->size() == QSize(1920, 1080) && top)
                    still = std::max(still, stacking.indexOf(*top));
            }
            return own && still >= 0 && stacking.indexOf(*own) > still;
        };
        QTRY_VERIFY_WITH_TIMEOUT(above(QStringLiteral("^Lumatrope Window Picker Hint$")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(above(QStringLiteral("^Lumatrope Window Name$")), 5000);
        QVERIFY(xdotool({ "key", "Escape" }));
        expectNothingStored(0);
    }

    void aClickStoresThatWindowWithItsFrame()
    {
        QVERIFY(moveTo(QPoint(1700, 900)));
        QVERIFY(open(windowKeys));
        QVERIFY(moveTo(m_patternFrame.center()));
        QVERIFY(xdotool({ "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 20000);
        const LibraryItem item = records().first();
        QCOMPARE(*item.source, LibraryCaptureSource::window);
        const QImage image = stored(item);
        // The window manager's frame (none for this frameless window) is part of the window: the
        // picture sits inside it, and the rest is what the screen shows round the pattern.
        const std::optional<QPoint> inside = locate(image, m_pattern->picture());
        QVERIFY(inside);
        QTRY_VERIFY(keyboardIsFree());
        const QRect onScreen(m_patternFrame.topLeft() - *inside, image.size());
        QString why;
        QVERIFY2(samePixels(image, m_grabber->grabArea(onScreen, false).image, &why), qPrintable(why));
    }

    void shiftPutsTheWindowOnTheWallpaper()
    {
        const QImage bare = stored(records().first());
        QVERIFY(open(windowKeys));
        QVERIFY(moveTo(m_patternFrame.center()));
        QVERIFY(xdotool({ "keydown", "shift", "click", "1", "keyup", "shift" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 2, 20000);
        const QImage image = stored(records().first());
        // Medium padding, 48 points on every side at scale 1, in the wallpaper colour.
        QCOMPARE(image.size(), bare.size() + QSize(96, 96));
        QCOMPARE(QColor(image.pixel(2, 2)), QColor(QStringLiteral("#102030")));
        QVERIFY(samePixels(image.copy(QRect(QPoint(48, 48), bare.size())), bare));
    }

    void spaceSwitchesToAnAreaSelection()
    {
        QVERIFY(moveTo(m_patternFrame.center()));
        QVERIFY(open(windowKeys));
        QVERIFY(!patternDimmed());
        QVERIFY(xdotool({ "key", "space" }));
        QTRY_VERIFY_WITH_TIMEOUT(patternDimmed(), 10000);
        QTRY_VERIFY(!keyboardIsFree());
        QVERIFY(xdotool({ "key", "Escape" }));
        expectNothingStored(2);
    }

    void theSelfTimerCountsDownThenCaptures()
    {
        QVERIFY(open(timerKeys));
        QTRY_VERIFY_WITH_TIMEOUT(patternDimmed(), 10000);
        const QPoint from = m_patternFrame.topLeft() + QPoint(20, 20);
        const QPoint to = m_patternFrame.topLeft() + QPoint(220, 170);
        QVERIFY(xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
            "mousemove", QString::number(to.x() - 50), QString::number(to.y() - 50), "mousemove",
            QString::number(to.x()), QString::number(to.y()), "mouseup", "1", "key", "Return" }));
        // The number panel and the outline map, then leave before the capture.
        QTRY_VERIFY_WITH_TIMEOUT(programWindows() >= m_programWindows + 2, 10000);
        QCOMPARE(records().size(), 2);
        // Only the library is read from here on: the pattern window (of this process) must be free
        // to repaint what the panel covered once it has gone.
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 3, 20000);
        // A busy machine (a full parallel test run) has taken over 11 s for the last of them to go.
        QTRY_COMPARE_WITH_TIMEOUT(programWindows(), m_programWindows, 20000);
        const LibraryItem item = records().first();
        QCOMPARE(*item.source, LibraryCaptureSource::timer);
        QString why;
        QVERIFY2(samePixels(stored(item), m_pattern->picture().copy(20, 20, 200, 150), &why), qPrintable(why));
        QTest::qWait(1500);
        QCOMPARE(records().size(), 3);
    }

    void escapeDuringTheCountStoresNothing()
    {
        QVERIFY(open(timerKeys));
        QTRY_VERIFY_WITH_TIMEOUT(patternDimmed(), 10000);
        const QPoint from = m_patternFrame.topLeft() + QPoint(20, 20);
        const QPoint to = m_patternFrame.topLeft() + QPoint(220, 170);
        QVERIFY(xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
            "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1", "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(programWindows() >= m_programWindows + 2, 10000);
        // The panel holds the keyboard while it counts.
        QTRY_VERIFY(!keyboardIsFree());
        QVERIFY(xdotool({ "key", "Escape" }));
        expectNothingStored(3);
    }

    // A window half covered by another is stored with its own pixels, and the other one covers it
    // again afterwards.
    void aHalfCoveredWindowIsStoredWithoutTheOther()
    {
        const QColor magenta(200, 30, 160);
        const QRect half(m_patternFrame.center().x(), m_patternFrame.top() - 20, m_patternFrame.width(),
            m_patternFrame.height() + 40);
        std::unique_ptr<PatternWindow> cover = PatternWindow::showSolid(half, magenta);
        QVERIFY(cover);
        const QPoint covered = m_patternFrame.center() + QPoint(m_patternFrame.width() / 4, 0);
        const auto coverShows = [&] { return QColor(screen().pixel(covered)) == magenta; };
        QTRY_VERIFY_WITH_TIMEOUT(coverShows(), 5000);

        const qsizetype before = records().size();
        QVERIFY(moveTo(m_patternFrame.topLeft() + QPoint(40, 40)));
        QVERIFY(open(windowKeys));
        QVERIFY(xdotool({ "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 20000);
        const QImage image = stored(records().first());
        QVERIFY2(locate(image, m_pattern->picture()), "the stored window is not the whole pattern");
        QTRY_VERIFY_WITH_TIMEOUT(coverShows(), 5000);
    }

    // Our own library window is a window a user captures like any other application's.
    void ourLibraryWindowIsPickedLikeAnyOther()
    {
        const qint64 pid = m_program.processId();
        QVERIFY(xdotool({ "key", libraryKeys }));
        QTRY_VERIFY_WITH_TIMEOUT(!windowsTitled(pid, QStringLiteral("All Captures")).isEmpty(), 20000);
        const QString library = windowsTitled(pid, QStringLiteral("All Captures")).first();
        std::optional<QRect> area;
        // Larger than the pattern window, smaller than the screen.
        QTRY_VERIFY_WITH_TIMEOUT((area = ownArea(library)) && area->width() > 400 && area->height() > 300, 10000);

        const qsizetype before = records().size();
        QVERIFY(moveTo(area->center()));
        QVERIFY(open(windowKeys));
        QVERIFY(xdotool({ "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 20000);
        // A window, not the screen; the library with its frame, not the pattern window behind it.
        const LibraryItem item = records().first();
        QCOMPARE(*item.source, LibraryCaptureSource::window);
        const QSize size = stored(item).size();
        QVERIFY2(size.width() >= area->width() && size.height() >= area->height() && size.width() < 1920,
            qPrintable(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height())));
    }
};

QTEST_MAIN(WindowCaptureDesktopTest)
#include "tst_windowcapture_desktop.moc"
