#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace ProgramDriver;

namespace {

// The test surface counts the clicks that reach it.
class CountingWindow : public PatternWindow
{
public:
    using PatternWindow::PatternWindow;
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

bool isRed(QColor c)
{
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}

bool isBlack(QColor c)
{
    return c.red() < 45 && c.green() < 45 && c.blue() < 45;
}

QString point(int v)
{
    return QString::number(v);
}

} // namespace

// Drawing on the screen during a take, as a user does it: the real program, the Record Screen hot key
// over a test window, the Draw on Screen hot key, tools chosen by their letters, drags and typing with
// xdotool, Escape, Clear Drawings, and the movie read back with FFmpeg. Run with and without a
// compositor (FW_COMPOSITOR=1): without one the drawing is a shaped window and takes the pointer by a grab.
class LiveDrawingDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<CountingWindow> m_surface;
    const QRect m_surfaceFrame { 200, 200, 500, 400 };
    const QColor m_colour { 200, 200, 200 };
    // The recorded area, dragged out over the surface.
    const QRect m_area { 250, 250, 400, 300 };

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QList<LibraryItem> records() const { return ProgramDriver::records(libraryRoot()); }
    bool outlineShown() const
    {
        return !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Outline$")).isEmpty();
    }
    QString drawingWindow() const
    {
        const QStringList windows = windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Drawing$"));
        return windows.isEmpty() ? QString() : windows.first();
    }
    bool drawingHasFocus() const
    {
        const QString window = drawingWindow();
        return !window.isEmpty()
            && output(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") }).trimmed() == window.toLatin1();
    }
    QStringList removeButtons() const
    {
        return windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Remove Cover$"));
    }
    static QColor screenPixel(int x, int y)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixelColor(0, 0);
    }
    static bool drag(const QList<QPoint> &points)
    {
        QStringList arguments { "mousemove", point(points.first().x()), point(points.first().y()), "mousedown", "1" };
        for (qsizetype i = 1; i < points.size(); ++i) {
            // Two steps per leg, so every leg reaches the program as a move with the button held.
            const QPoint middle = (points.at(i - 1) + points.at(i)) / 2;
            arguments << "mousemove" << point(middle.x()) << point(middle.y()) << "sleep"
                      << "0.05";
            arguments << "mousemove" << point(points.at(i).x()) << point(points.at(i).y()) << "sleep"
                      << "0.05";
        }
        arguments << "mouseup"
                  << "1";
        return xdotool(arguments);
    }
    bool beginDrawing()
    {
        return xdotool({ "key", "ctrl+alt+super+d" }) && QTest::qWaitFor([this] { return drawingHasFocus(); }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_surface = std::make_unique<CountingWindow>(
            PatternWindow::solid(m_surfaceFrame.size(), m_colour), Qt::X11BypassWindowManagerHint);
        m_surface->setPosition(m_surfaceFrame.topLeft());
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface.get()));
        QVERIFY(markSetupShown());
        {
            QVERIFY(quietRecordings());
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("recordingDimOutside"), false));
            // Marks stay until cleared, so the frames can be read at leisure.
            QVERIFY(preferences.set(QStringLiteral("recordingDrawingFadeDelay"), qint64(0)));
        }
        QVERIFY(startProgram(m_program));
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void drawingDuringATakeReachesTheMovie()
    {
        const int before = records().size();
        QVERIFY(openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")));
        QVERIFY(drag({ m_area.topLeft(), m_area.topLeft() + QPoint(m_area.width(), m_area.height()) }));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!drawingWindow().isEmpty(), 5000);
        // Frames of the untouched area first.
        QTest::qWait(1000);

        // Drawing off: a click in the area reaches the window beneath.
        const int clicks = m_surface->clicks;
        QVERIFY(xdotool({ "mousemove", "600", "530", "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(m_surface->clicks, clicks + 1, 5000);

        QVERIFY(beginDrawing());
        QVERIFY(xdotool({ "key", "r" }));
        QVERIFY(drag({ QPoint(270, 270), QPoint(370, 350) }));
        QTRY_VERIFY_WITH_TIMEOUT(isRed(screenPixel(270, 310)), 5000);
        QVERIFY(xdotool({ "key", "p" }));
        QVERIFY(drag({ QPoint(400, 270), QPoint(500, 300), QPoint(600, 340) }));
        QVERIFY(xdotool({ "key", "t" }));
        QVERIFY(xdotool({ "mousemove", "270", "420", "click", "1" }));
        QVERIFY(xdotool({ "type", "--delay", "50", "Hi" }));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(isRed(screenPixel(275, 430)), 5000);
        // A solid cover over the surface.
        QVERIFY(xdotool({ "key", "b" }));
        QVERIFY(drag({ QPoint(450, 400), QPoint(550, 480) }));
        QTRY_VERIFY_WITH_TIMEOUT(isBlack(screenPixel(500, 440)), 5000);
        // Moved down and right: its new place is black too, also where the old place was.
        QVERIFY(xdotool({ "key", "v" }));
        QVERIFY(drag({ QPoint(500, 440), QPoint(540, 480) }));
        QTRY_VERIFY_WITH_TIMEOUT(isBlack(screenPixel(580, 510)), 5000);
        QVERIFY(isBlack(screenPixel(500, 450)));
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY_WITH_TIMEOUT(!drawingHasFocus(), 5000);

        // Drawing off again: clicks go through, marks stay.
        QVERIFY(xdotool({ "mousemove", "600", "530", "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(m_surface->clicks, clicks + 2, 5000);
        QVERIFY(isRed(screenPixel(270, 310)));

        // Hovering the cover maps its remove button, centred on the cover's corner.
        QVERIFY(xdotool({ "mousemove", "560", "500" }));
        QTRY_VERIFY_WITH_TIMEOUT(!removeButtons().isEmpty(), 5000);
        const std::optional<QRect> button = windowGeometry(removeButtons().first());
        QVERIFY(button);
        QVERIFY2((button->center() - QPoint(490, 440)).manhattanLength() <= 4,
            qPrintable(QStringLiteral("%1,%2").arg(button->center().x()).arg(button->center().y())));
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
        QTRY_VERIFY_WITH_TIMEOUT(removeButtons().isEmpty(), 5000);
        QTest::qWait(700);

        // The first Clear Drawings keeps the cover, the second removes it.
        QVERIFY(xdotool({ "key", "ctrl+alt+super+e" }));
        QTRY_VERIFY_WITH_TIMEOUT(!isRed(screenPixel(270, 310)), 5000);
        QVERIFY(isBlack(screenPixel(540, 480)));
        QTest::qWait(700);
        QVERIFY(xdotool({ "key", "ctrl+alt+super+e" }));
        QTRY_VERIFY_WITH_TIMEOUT(!isBlack(screenPixel(540, 480)), 5000);
        QTest::qWait(700);

        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const LibraryItem item = records().first();
        const QString path = LibraryHistoryStore(libraryRoot()).filePath(item);

        const QList<QImage> frames = MovieProbe::colourFrames(path, m_area.size());
        QVERIFY(frames.size() > 10);
        const auto at = [this](const QImage &frame, int x, int y) {
            return frame.pixelColor(x - m_area.left(), y - m_area.top());
        };
        // Before the drag: the surface. While drawn: the rectangle's colour along its edges and the
        // black cover. At the end: both gone.
        QVERIFY(!isRed(at(frames.first(), 270, 310)));
        QVERIFY(!isBlack(at(frames.first(), 500, 440)));
        const bool drawn = std::any_of(frames.begin(), frames.end(), [&](const QImage &frame) {
            return isRed(at(frame, 270, 310)) && isRed(at(frame, 320, 270)) && isRed(at(frame, 370, 330))
                && isBlack(at(frame, 540, 480));
        });
        QVERIFY(drawn);
        QVERIFY(!isRed(at(frames.last(), 270, 310)));
        QVERIFY(!isBlack(at(frames.last(), 540, 480)));
    }
};

QTEST_MAIN(LiveDrawingDesktopTest)
#include "tst_livedrawing_desktop.moc"
