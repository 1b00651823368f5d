#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "Framewright/RecordingHUD/RecordingPill.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/QtConnection.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Platform/X11/Windows/WindowStacking.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QRasterWindow>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// An ordinary window of this process that counts the presses it gets.
class PressCounter : public QRasterWindow
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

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

} // namespace

using namespace ProgramDriver;

// What a take shows on screen, as a user meets it: the real program, its Record Screen hot key, a
// take over a window of one known colour with click rings and key caps on, clicks and keys from
// xdotool, the pill's own buttons, the tray icon, and the movie read back with FFmpeg. The rings and
// caps must reach the movie where the user clicked and typed; the pill, outline and dim never. Run
// with and without a compositor (FW_COMPOSITOR=1).
class TakeControlsDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;
    // An ordinary window under the window manager: one that bypassed it would stack above the
    // program's panels.
    const QRect m_surfaceFrame { 230, 240, 240, 170 };
    const QColor m_colour { 90, 120, 150 };
    // The recorded area: the drag from (250, 260) to (450, 400).
    const QRect m_area { 250, 260, 200, 140 };

    int surfaceGrey() const
    {
        return qRound(0.299 * m_colour.red() + 0.587 * m_colour.green() + 0.114 * m_colour.blue());
    }
    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QList<LibraryItem> records() const { return ProgramDriver::records(libraryRoot()); }
    QString stored(const LibraryItem &item) const { return LibraryHistoryStore(libraryRoot()).filePath(item); }
    QStringList named(const QString &pattern) const { return windowsNamed(m_program.processId(), pattern); }
    bool outlineShown() const { return !named(QStringLiteral("^Lumatrope Recording Outline$")).isEmpty(); }
    std::optional<QRect> pillFrame() const
    {
        const QStringList pills = named(QStringLiteral("^Lumatrope Recording Pill$"));
        return pills.isEmpty() ? std::nullopt : windowGeometry(pills.first());
    }

    bool startTake()
    {
        // Above the library window that the program opens at launch.
        if (!xdotool({ "windowactivate", "--sync", QString::number(m_surface->winId()) }))
            return false;
        if (!openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")))
            return false;
        if (!xdotool({ "mousemove", "250", "260", "mousedown", "1", "mousemove", "350", "330", "mousemove", "450",
                "400", "mouseup", "1" }))
            return false;
        if (!xdotool({ "key", "Return" }))
            return false;
        // The pill may map a moment after the outline on a loaded machine: both are waited for.
        return QTest::qWaitFor([this] { return outlineShown() && pillFrame().has_value(); }, 10000);
    }

    bool click(QPoint at)
    {
        return xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1" });
    }

    // Where a button of the pill lies on screen: the same pill, laid out in this process on the same
    // display, tells where in its window each button sits.
    std::optional<QPoint> pillButton(HUDButton *(RecordingPill::*which)() const)
    {
        const std::optional<QRect> frame = pillFrame();
        if (!frame)
            return std::nullopt;
        RecordingPillModel model;
        model.setEnabled(true);
        auto *pill = new RecordingPill(model, nullptr);
        HUDPanel panel(new GlassFrame(GlassShape::capsule(), pill), HUDPanel::floating);
        panel.refit();
        // Laid out as shown, without appearing.
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        if (panel.size() != frame->size())
            qWarning() << "pill sizes differ" << panel.size() << frame->size();
        HUDButton *button = (pill->*which)();
        return frame->topLeft() + button->mapTo(&panel, button->rect().center());
    }

    std::optional<LibraryItem> nextRecord(int before)
    {
        if (!QTest::qWaitFor([&] { return records().size() == before + 1; }, 30000))
            return std::nullopt;
        return records().first();
    }

    // Counts the movie's frames that have a pixel far from the surface's grey inside `box` (movie
    // pixels); `light` counts only pixels brighter than the surface.
    int framesMarked(const QList<QByteArray> &frames, QSize size, const QRect &box, bool tell = false) const
    {
        const QRect inside = box & QRect(QPoint(0, 0), size);
        int marked = 0;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QByteArray &frame = frames.at(i);
            QRect where;
            int count = 0;
            qint64 greys = 0;
            for (int y = inside.top(); y <= inside.bottom() && (tell || where.isEmpty()); ++y) {
                for (int x = inside.left(); x <= inside.right() && (tell || where.isEmpty()); ++x) {
                    const int grey = quint8(frame.at(y * size.width() + x));
                    if (std::abs(grey - surfaceGrey()) > 40) {
                        where |= QRect(x, y, 1, 1);
                        ++count;
                        greys += grey;
                    }
                }
            }
            if (where.isEmpty())
                continue;
            ++marked;
            // Which frame and where tells a stale first frame from a late ring or a window that
            // strayed into the area.
            if (tell)
                qInfo() << "frame" << i << "of" << frames.size() << "has" << count << "marked pixels within" << where
                        << "of mean grey" << greys / count << "where the surface is" << surfaceGrey();
        }
        return marked;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_surface = PatternWindow::showSolid(m_surfaceFrame, m_colour, Qt::FramelessWindowHint);
        QVERIFY(m_surface);
        QTRY_COMPARE(m_surface->geometry(), m_surfaceFrame);
        QVERIFY(markSetupShown());
        {
            QVERIFY(quietRecordings());
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("recordingDimOutside"), true));
            QVERIFY(preferences.set(QStringLiteral("recordingHighlightClicks"), true));
            QVERIFY(preferences.set(QStringLiteral("recordingShowKeystrokes"), true));
        }
        QVERIFY(startProgram(m_program));
        // The library window that the program opens at launch goes out of the way.
        QString library;
        const auto libraryShown = [&] {
            for (const QString &window : visibleWindows(m_program.processId())) {
                const std::optional<QRect> frame = windowGeometry(window);
                if (frame && frame->width() > 64)
                    library = window;
            }
            return !library.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(libraryShown(), 20000);
        QVERIFY(xdotool({ "windowminimize", "--sync", library }));
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
    }

    // A case that failed mid-take leaves the take running; the next one starts from none.
    void init()
    {
        if (outlineShown())
            QVERIFY(pressUntil(
                QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    // A click outside the area and a plain letter leave the movie as clean as the surface: no ring,
    // no cap, and nothing of the pill, outline or dim.
    void outsideClicksAndPlainKeysLeaveNoMark()
    {
        const int before = records().size();
        QVERIFY(startTake());
        const std::optional<QRect> pill = pillFrame();
        QVERIFY(pill);
        QVERIFY2(!pill->intersects(m_area), "the pill lies over the recorded area");
        QTest::qWait(800);
        QVERIFY(click(QPoint(600, 500)));
        QVERIFY(xdotool({ "key", "a" }));
        QTest::qWait(1200);
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        const std::optional<LibraryItem> item = nextRecord(before);
        QVERIFY(item);
        const QSize size = m_area.size();
        const QList<QByteArray> frames = MovieProbe::greyFrames(stored(*item), size);
        QVERIFY(frames.size() > 10);
        QCOMPARE(framesMarked(frames, size, QRect(QPoint(0, 0), size), true), 0);
        QVERIFY(named(QStringLiteral("^Lumatrope Recording")).isEmpty());
    }

    // A click inside the area leaves a ring round the pointer, a Ctrl shortcut its caps at the
    // bottom; the pill pauses, resumes and stops the take, and the pause is not in the movie.
    void insideClicksShortcutsAndThePill()
    {
        const int before = records().size();
        QElapsedTimer take;
        take.start();
        QVERIFY(startTake());
        QTest::qWait(800);
        const QPoint inside(300, 300);
        QVERIFY(click(inside));
        QTest::qWait(800);
        QVERIFY(xdotool({ "mousemove", "900", "900", "key", "ctrl+k" }));
        QTest::qWait(800);

        const std::optional<QPoint> pause = pillButton(&RecordingPill::pauseButton);
        const std::optional<QPoint> stop = pillButton(&RecordingPill::stopButton);
        QVERIFY(pause && stop);
        QVERIFY(click(*pause));
        QElapsedTimer paused;
        paused.start();
        QTest::qWait(1500);
        QVERIFY(click(*pause));
        const qint64 pausedMs = paused.elapsed();
        QTest::qWait(600);
        QVERIFY(click(*stop));
        QTRY_VERIFY_WITH_TIMEOUT(!outlineShown(), 10000);
        const qint64 lengthMs = take.elapsed();
        const std::optional<LibraryItem> item = nextRecord(before);
        QVERIFY(item);

        const MovieProbe movie = MovieProbe::read(stored(*item));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        // Without the pause (the clicks of the pill themselves take a moment either side).
        QVERIFY2(movie.duration < (lengthMs - pausedMs) / 1000.0 + 0.3,
            qPrintable(QStringLiteral("%1 s of %2 ms, %3 ms paused").arg(movie.duration).arg(lengthMs).arg(pausedMs)));
        const QSize size = m_area.size();
        const QList<QByteArray> frames = MovieProbe::greyFrames(stored(*item), size);
        const QPoint local = inside - m_area.topLeft();
        QVERIFY2(framesMarked(frames, size, QRect(local - QPoint(30, 30), QSize(61, 61))) > 0, "no ring in the movie");
        // The caps sit at the bottom centre, 24 points in; the ring has gone by then.
        QVERIFY2(framesMarked(frames, size, QRect(60, size.height() - 24 - 40, 80, 40)) > 0, "no caps in the movie");
        // The first and last frames are clean: the ring and the caps come and go.
        QCOMPARE(framesMarked({ frames.first(), frames.last() }, size, QRect(QPoint(0, 0), size), true), 0);
    }

    // The dim never stands between the user and the screen: it lies under the pill, takes no click
    // (a click on the dimmed screen reaches the window beneath it) and the pill's Pause pauses.
    void theDimLetsClicksThroughAndStaysUnderThePill()
    {
        PressCounter beneath;
        beneath.setFlags(Qt::Window | Qt::FramelessWindowHint);
        const QRect beneathFrame(620, 60, 160, 120);
        beneath.setGeometry(beneathFrame);
        beneath.show();
        QVERIFY(QTest::qWaitForWindowExposed(&beneath));
        QTRY_COMPARE(beneath.geometry(), beneathFrame);

        const int before = records().size();
        QElapsedTimer take;
        take.start();
        QVERIFY(startTake());
        const bool dimmed = FloatingWindowHints::compositorRunning();
        QStringList dims;
        if (dimmed) {
            QTRY_VERIFY_WITH_TIMEOUT(!(dims = named(QStringLiteral("^Lumatrope Recording Dim$"))).isEmpty(), 10000);
        }
        const QStringList pills = named(QStringLiteral("^Lumatrope Recording Pill$"));
        QVERIFY(!pills.isEmpty());
        if (dimmed) {
            const quint32 dim = dims.first().toUInt();
            const auto stackedBelow = [&] {
                const std::optional<quint32> pill = WindowStacking::topLevel(pills.first().toUInt());
                const QList<quint32> stacking = rootStacking();
                return pill && stacking.indexOf(dim) >= 0 && stacking.indexOf(dim) < stacking.indexOf(*pill);
            };
            QTRY_VERIFY_WITH_TIMEOUT(stackedBelow(), 5000);
        }

        QVERIFY(click(beneathFrame.center()));
        QTRY_VERIFY_WITH_TIMEOUT(beneath.presses == 1, 5000);

        const std::optional<QPoint> pause = pillButton(&RecordingPill::pauseButton);
        const std::optional<QPoint> stop = pillButton(&RecordingPill::stopButton);
        QVERIFY(pause && stop);
        QVERIFY(click(*pause));
        QElapsedTimer paused;
        paused.start();
        QTest::qWait(2000);
        QVERIFY(click(*pause));
        const qint64 pausedMs = paused.elapsed();
        QVERIFY(click(*stop));
        QTRY_VERIFY_WITH_TIMEOUT(!outlineShown(), 10000);
        const qint64 lengthMs = take.elapsed();
        const std::optional<LibraryItem> item = nextRecord(before);
        QVERIFY(item);
        const MovieProbe movie = MovieProbe::read(stored(*item));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        // A Pause that the dim swallowed leaves the whole take in the movie.
        QVERIFY2(movie.duration < (lengthMs - pausedMs) / 1000.0 + 0.3,
            qPrintable(QStringLiteral("%1 s of %2 ms, %3 ms paused").arg(movie.duration).arg(lengthMs).arg(pausedMs)));
    }

    void theTrayIconStopsATake()
    {
        if (FloatingWindowHints::compositorRunning())
            QSKIP("The tray icon cannot be clicked under the harness's compositor during a take.");
        if (qEnvironmentVariableIsSet("FW_NO_TRAY"))
            QSKIP("No tray.");
        const int before = records().size();
        QVERIFY(startTake());
        QTest::qWait(800);
        QVERIFY(clickTrayIcon(m_program.processId()));
        QTRY_VERIFY_WITH_TIMEOUT(!outlineShown(), 10000);
        QVERIFY(nextRecord(before));
        // The shell's menu is back: a click opens it (and takes the keyboard) again.
        QVERIFY(openTrayMenu(m_program.processId()));
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 5000);
    }
};

QTEST_MAIN(TakeControlsDesktopTest)
#include "tst_takecontrols_desktop.moc"
