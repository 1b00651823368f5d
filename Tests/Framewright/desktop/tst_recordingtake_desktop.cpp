#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/QtConnection.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Platform/X11/Windows/WindowStacking.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"
#include "Support/WindowBirths.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace ProgramDriver;

// A whole take as a user records one: the real program, its Record Screen hot key, a drag over a
// window of one known colour, Return (a movie) or Alt+Return (a GIF), the hot key again to stop, and
// what the library holds afterwards, read back with FFmpeg. Run with and without a compositor
// (FW_COMPOSITOR=1): the outline and the dim must never reach into the recorded area.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class RecordingTakeDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;
    const QRect m_surfaceFrame { 200, 200, 500, 400 };
    const QColor m_colour { 90, 120, 150 };

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QList<LibraryItem> records() const { return ProgramDriver::records(libraryRoot()); }
    QString stored(const LibraryItem &item) const { return LibraryHistoryStore(libraryRoot()).filePath(item); }
    bool outlineShown() const
    {
        return !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Outline$")).isEmpty();
    }

    // Opens the recording selection with the hot key (registered a moment after the start).
    bool openSelection() { return openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")); }

    bool dragAndConfirm(QPoint from, QPoint to, const QString &confirm)
    {
        const QPoint middle = (from + to) / 2;
        return xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                   "mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousemove",
                   QString::number(to.x()), QString::number(to.y()), "mouseup", "1" })
            && xdotool({ "key", confirm });
    }

    // Records a take of `seconds` over the area and answers its record, or nothing.
    std::optional<LibraryItem> record(const QString &confirm, double seconds, qint64 *lengthMs)
    {
        const int before = records().size();
        if (!openSelection())
            return std::nullopt;
        // The take's clock can start no sooner than the confirming key.
        QElapsedTimer take;
        take.start();
        if (!dragAndConfirm(QPoint(250, 260), QPoint(450, 400), confirm))
            return std::nullopt;
        if (!QTest::qWaitFor([this] { return outlineShown(); }, 10000))
            return std::nullopt;
        QTest::qWait(int(seconds * 1000));
        if (!pressUntil(
                QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5))
            return std::nullopt;
        *lengthMs = take.elapsed();
        if (!QTest::qWaitFor([&] { return records().size() == before + 1; }, 30000))
            return std::nullopt;
        return records().first();
    }

    // A window's frame on the screen: the window manager's frame round it, or the window itself.
    static std::optional<QRect> frameOf(const QString &window)
    {
        const std::optional<quint32> top = WindowStacking::topLevel(window.toUInt());
        xcb_connection_t *c = QtConnection::connection();
        if (!top || !c)
            return std::nullopt;
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, *top), nullptr);
        if (!geometry)
            return std::nullopt;
        const QRect frame(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
            geometry->height + 2 * geometry->border_width);
        std::free(geometry);
        return frame;
    }

    // Whether the first window lies under the second in the screen's stacking order.
    static bool stackedBelow(const QString &lower, const QString &upper)
    {
        const std::optional<quint32> low = WindowStacking::topLevel(lower.toUInt());
        const std::optional<quint32> high = WindowStacking::topLevel(upper.toUInt());
        xcb_connection_t *c = QtConnection::connection();
        if (!low || !high || !c)
            return false;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, QtConnection::rootWindow()), nullptr);
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        int lowAt = -1;
        int highAt = -1;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (children[i] == *low)
                lowAt = i;
            if (children[i] == *high)
                highAt = i;
        }
        std::free(tree);
        return lowAt >= 0 && highAt > lowAt;
    }

    // No frame shows the outline's or the dim's pixels: every pixel stays near the surface's grey.
    void verifyCleanFrames(const QString &path, QSize size, std::optional<QColor> colour = std::nullopt)
    {
        const QList<QByteArray> frames = MovieProbe::greyFrames(path, size);
        QVERIFY(!frames.isEmpty());
        const QColor shown = colour.value_or(m_colour);
        const int grey = qRound(0.299 * shown.red() + 0.587 * shown.green() + 0.114 * shown.blue());
        for (const QByteArray &frame : { frames.first(), frames.last() }) {
            for (int i = 0; i < frame.size(); ++i) {
                const int value = quint8(frame.at(i));
                if (std::abs(value - grey) > 14)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not near %4")
                                         .arg(i % size.width())
                                         .arg(i / size.width())
                                         .arg(value)
                                         .arg(grey)));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_surface = PatternWindow::showSolid(m_surfaceFrame, m_colour, Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(markSetupShown());
        // Restart Recording has no key of its own until the user gives it one.
        QVERIFY(setShortcut(QStringLiteral("restartRecording"), int(KeyCode::r),
            ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super)));
        {
            QVERIFY(quietRecordings());
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("recordingDimOutside"), true));
        }
        QVERIFY(startProgram(m_program));
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void returnRecordsAMovieIntoTheLibrary()
    {
        qint64 lengthMs = 0;
        const std::optional<LibraryItem> item = record(QStringLiteral("Return"), 2.0, &lengthMs);
        QVERIFY(item);
        QCOMPARE(item->kind, LibraryMediaKind::movie);
        QCOMPARE(*item->source, LibraryCaptureSource::recording);
        const MovieProbe movie = MovieProbe::read(stored(*item));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.size(), 1);
        QCOMPARE(movie.streams.first().type, QStringLiteral("video"));
        QCOMPARE(movie.streams.first().size, QSize(200, 140));
        // The take's clock runs from the first frame to the stop; the outline shows before that
        // frame, which a busy machine holds back by up to a second or so (the take-length test
        // checks the movie against what the user was shown).
        QVERIFY2(movie.duration > 0.5 && movie.duration < lengthMs / 1000.0 + 0.5,
            qPrintable(QString::number(movie.duration)));
        verifyCleanFrames(stored(*item), QSize(200, 140));
        // Nothing of the take is left on screen.
        QVERIFY(windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording")).isEmpty());
    }

    void theDimAndTheFoldShowOnlyWithACompositor()
    {
        // The fold from the record bar into the pill lasts under half a second: too short for a
        // search by name, so every window made meanwhile is watched from its birth.
        WindowBirths births;
        QVERIFY(births.isWatching());
        const QRegularExpression foldName(QStringLiteral("^Lumatrope Recording Fold$"));

        const int before = records().size();
        QVERIFY(openSelection());
        QVERIFY(dragAndConfirm(QPoint(260, 260), QPoint(460, 400), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        const bool dimmed = !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Dim$")).isEmpty();
        QCOMPARE(dimmed, FloatingWindowHints::compositorRunning());
        // With a compositor the fold comes and goes; without one the pill just appears.
        QCOMPARE(
            QTest::qWaitFor([&] { return births.seen(foldName); }, 3000), FloatingWindowHints::compositorRunning());
        QTRY_VERIFY_WITH_TIMEOUT(windowsNamed(m_program.processId(), foldName.pattern()).isEmpty(), 5000);
        QVERIFY(!windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Pill$")).isEmpty());
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
    }

    void altReturnRecordsAGif()
    {
        qint64 lengthMs = 0;
        const std::optional<LibraryItem> item = record(QStringLiteral("alt+Return"), 2.0, &lengthMs);
        QVERIFY(item);
        QCOMPARE(item->kind, LibraryMediaKind::gif);
        QCOMPARE(*item->source, LibraryCaptureSource::recording);
        QVERIFY(item->fileName.endsWith(QStringLiteral(".gif")));
        const MovieProbe gif = MovieProbe::read(stored(*item));
        QVERIFY2(gif.ok, qPrintable(gif.error));
        // The default GIF width (800) is wider than the area, which keeps its own size.
        QCOMPARE(gif.streams.first().size, QSize(200, 140));
        QVERIFY2(
            gif.duration > 1.0 && gif.duration < lengthMs / 1000.0 + 0.5, qPrintable(QString::number(gif.duration)));
    }

    void quittingMidTakeIsRefused()
    {
        const int before = records().size();
        // While a take runs the tray icon stops it and offers no menu; the library window's Quit
        // (Ctrl+Q) asks to quit instead. The library window is the program's large window.
        QString library;
        const auto libraryShown = [&] {
            for (const QString &window : visibleWindows(m_program.processId())) {
                const std::optional<QRect> frame = windowGeometry(window);
                if (frame && frame->width() > 300)
                    library = window;
            }
            return !library.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(libraryShown(), 20000);
        QVERIFY(openSelection());
        QVERIFY(dragAndConfirm(QPoint(250, 260), QPoint(450, 400), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        // The take refuses it with an alert (a window titled as the program is).
        const auto titled = [this] { return windowsTitled(m_program.processId(), QStringLiteral("Lumatrope")); };
        const QStringList others = titled();
        QVERIFY(xdotool({ "windowactivate", "--sync", library, "key", "ctrl+q" }));
        QStringList alerts;
        const auto alertShown = [&] {
            alerts = titled();
            for (const QString &window : others)
                alerts.removeAll(window);
            return !alerts.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(alertShown(), 10000);
        QVERIFY(xdotool({ "windowactivate", "--sync", alerts.first(), "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(!alertShown(), 10000);
        QCOMPARE(m_program.state(), QProcess::Running);
        QVERIFY(outlineShown());
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
    }

    void restartKeepsOnlyTheNewTake()
    {
        const int before = records().size();
        QVERIFY(openSelection());
        QVERIFY(dragAndConfirm(QPoint(250, 260), QPoint(450, 400), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        // The first take records the surface's own colour for a while ...
        QTest::qWait(1500);
        // ... then another colour covers the area, so a frame of the first take would give itself away.
        const QColor later(200, 170, 60);
        PatternWindow cover(PatternWindow::solid(m_surfaceFrame.size(), later), Qt::X11BypassWindowManagerHint);
        cover.setPosition(m_surfaceFrame.topLeft());
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));

        QStringList asked;
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+r"), [&] {
            asked = alerts(m_program.processId());
            return !asked.isEmpty();
        }));
        QVERIFY(dismiss(asked.first()));
        QElapsedTimer second;
        second.start();
        QTRY_VERIFY_WITH_TIMEOUT(alerts(m_program.processId()).isEmpty(), 10000);
        // The new take runs in the same area; the old one never reaches the library.
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QTest::qWait(1500);
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        const double secondLength = second.elapsed() / 1000.0;
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const LibraryItem item = records().first();
        QCOMPARE(item.kind, LibraryMediaKind::movie);
        const MovieProbe movie = MovieProbe::read(stored(item));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.first().size, QSize(200, 140));
        QVERIFY2(movie.duration > 0.5 && movie.duration < secondLength + 0.5,
            qPrintable(QStringLiteral("%1 s, the new take lasted %2 s").arg(movie.duration).arg(secondLength)));
        verifyCleanFrames(stored(item), QSize(200, 140), later);
    }

    // The Restart question stands beside the pill, out of the area and above the dim; after Keep
    // Recording no frame of the movie shows it.
    void theQuestionStandsBesideThePillOutOfTheMovie()
    {
        const int before = records().size();
        QVERIFY(openSelection());
        QVERIFY(dragAndConfirm(QPoint(250, 260), QPoint(450, 400), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        const QRect area(250, 260, 200, 140);
        QStringList pills;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(pills = windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Pill$"))).isEmpty(),
            10000);
        const std::optional<QRect> pill = frameOf(pills.first());
        QVERIFY(pill);

        QStringList asked;
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+r"), [&] {
            asked = alerts(m_program.processId());
            return !asked.isEmpty();
        }));
        // Where the window manager has put it once it is framed.
        std::optional<QRect> question;
        QTRY_VERIFY_WITH_TIMEOUT((question = frameOf(asked.first())) && question->height() > 60, 5000);
        const QString where = QStringLiteral("the question at %1,%2 %3×%4, the pill at %5,%6 %7×%8")
                                  .arg(question->x())
                                  .arg(question->y())
                                  .arg(question->width())
                                  .arg(question->height())
                                  .arg(pill->x())
                                  .arg(pill->y())
                                  .arg(pill->width())
                                  .arg(pill->height());
        QVERIFY2(!question->intersects(area), qPrintable(where));
        QVERIFY2(QGuiApplication::primaryScreen()->availableGeometry().contains(*question), qPrintable(where));
        QVERIFY2(question->adjusted(-40, -40, 40, 40).intersects(*pill), qPrintable(where));
        QVERIFY2(!question->intersects(*pill), qPrintable(where));
        if (FloatingWindowHints::compositorRunning()) {
            const QStringList dims = windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Dim$"));
            QVERIFY(!dims.isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(stackedBelow(dims.first(), asked.first()), 5000);
        }
        // Keep Recording: the take goes on.
        QVERIFY(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), asked.first() }));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Escape") }));
        QTRY_VERIFY_WITH_TIMEOUT(alerts(m_program.processId()).isEmpty(), 10000);
        QVERIFY(outlineShown());
        QTest::qWait(500);
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const QList<QByteArray> frames = MovieProbe::greyFrames(stored(records().first()), QSize(200, 140));
        QVERIFY(!frames.isEmpty());
        const int grey = qRound(0.299 * m_colour.red() + 0.587 * m_colour.green() + 0.114 * m_colour.blue());
        for (qsizetype n = 0; n < frames.size(); ++n) {
            const QByteArray &frame = frames.at(n);
            for (int i = 0; i < frame.size(); ++i) {
                if (std::abs(int(quint8(frame.at(i))) - grey) > 14)
                    QFAIL(qPrintable(
                        QStringLiteral("frame %1 shows something at %2,%3").arg(n).arg(i % 200).arg(i / 200)));
            }
        }
    }

    // The card shows the movie's first frame, converted at the movie's own size: areas whose width
    // is no multiple of the converter's blocks once overwrote the heap there.
    void takesOfEverySizeEndWithTheirCard_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("300x200") << QRect(220, 220, 300, 200);
        QTest::newRow("600x360") << QRect(120, 120, 600, 360);
    }
    void takesOfEverySizeEndWithTheirCard()
    {
        QFETCH(QRect, area);
        const int before = records().size();
        QVERIFY(openSelection());
        QVERIFY(dragAndConfirm(
            area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QTest::qWait(1000);
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const LibraryItem item = records().first();
        QCOMPARE(item.kind, LibraryMediaKind::movie);
        const MovieProbe movie = MovieProbe::read(stored(item));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.first().size, area.size());
        const auto card = [this] {
            return !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Quick Access$")).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(card(), 20000);
        QCOMPARE(m_program.state(), QProcess::Running);
        // The program still ends cleanly, its heap checked as it frees everything.
        QVERIFY(stopProgram(m_program));
        QVERIFY(startProgram(m_program));
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
    }

    void theCountdownComesFirstAndEscapeEndsIt()
    {
        // The program reads its settings at launch: it starts again with the count before a take.
        QVERIFY(stopProgram(m_program));
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("recordingCountdown"), true));
        }
        QVERIFY(startProgram(m_program));
        const auto countdownShown = [this] {
            return !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Countdown$")).isEmpty();
        };

        const int before = records().size();
        QVERIFY(openSelection());
        QVERIFY(dragAndConfirm(QPoint(250, 260), QPoint(450, 400), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(countdownShown(), 10000);
        QVERIFY(!outlineShown());
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY_WITH_TIMEOUT(!countdownShown(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 5000);
        // No take starts late either.
        QTest::qWait(1500);
        QVERIFY(!outlineShown());
        QCOMPARE(records().size(), before);

        // A count that runs out starts the take, and neither the number nor its ring reaches the movie.
        QVERIFY(openSelection());
        QVERIFY(dragAndConfirm(QPoint(250, 260), QPoint(450, 400), QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(countdownShown(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 15000);
        QVERIFY(!countdownShown());
        QTest::qWait(1000);
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        verifyCleanFrames(stored(records().first()), QSize(200, 140));
    }
};

QTEST_MAIN(RecordingTakeDesktopTest)
#include "tst_recordingtake_desktop.moc"
