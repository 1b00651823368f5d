#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

// The harness has no camera: the program reads a generated moving picture through the camera's
// own path instead, or a camera node that does not exist.
const QString movingCamera = QStringLiteral("lavfi:testsrc2=size=320x240:rate=30");
const QString missingCamera = QStringLiteral("video4linux2:/dev/video-absent");

const QColor surfaceColour(90, 120, 150);

bool nearColour(QColor seen, QColor expected, int tolerance = 24)
{
    return std::abs(seen.red() - expected.red()) <= tolerance && std::abs(seen.green() - expected.green()) <= tolerance
        && std::abs(seen.blue() - expected.blue()) <= tolerance;
}

// How many pixels of a square in the middle of `rect` show something other than the surface.
int pixelsNotSurface(const QImage &image, const QRect &rect)
{
    int count = 0;
    const QRect middle(rect.center() - QPoint(20, 20), QSize(40, 40));
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            if (!nearColour(image.pixelColor(x, y), surfaceColour))
                ++count;
        }
    }
    return count;
}

} // namespace

// The record bar's camera bubble through the real program: a live moving picture in the lower right
// corner of the area while it is chosen, kept by the take, dragged and recorded into its movie; a camera that
// cannot be opened leaves the take to record without it. The bubble is cut round by its alpha under a
// compositor and by its shape without one: run with and without a compositor (FW_COMPOSITOR=1).
class CameraBubbleDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_surfaceFrame { 200, 200, 900, 600 };
    // The area dragged out below, and where a medium bubble starts in it (24 points in from the lower
    // right corner, 128 points wide).
    const QRect m_area { 300, 300, 400, 300 };
    const QRect m_bubble { 548, 448, 128, 128 };

    QList<LibraryItem> records() const { return ProgramDriver::records(); }
    QStringList named(const QString &pattern) const { return windowsNamed(m_program.processId(), pattern); }
    QStringList bubbles() const { return named(QStringLiteral("^Lumatrope Camera Bubble$")); }
    bool outlineShown() const { return !named(QStringLiteral("^Lumatrope Recording Outline$")).isEmpty(); }
    QImage grab(const QRect &rect) { return m_grabber->grabArea(rect, false).image; }

    bool start(const QString &camera)
    {
        if (m_program.state() != QProcess::NotRunning && !stopProgram(m_program))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FW_TEST_CAMERA_SOURCE"), camera);
        m_program.setProcessEnvironment(environment);
        return startProgram(m_program) && xdotool({ "mousemove", "900", "900" });
    }
    // The recording selection with the area dragged out in one move, the record bar under it. The
    // bubble keeps its place relative to the area once it shows: an area seen half-way through the
    // drag would leave it elsewhere than the start place of the whole area.
    bool openRecordBar()
    {
        if (!pressUntil(QStringLiteral("ctrl+alt+super+5"), [] { return !keyboardIsFree(); }))
            return false;
        return xdotool({ "mousemove", "300", "300", "mousedown", "1", "mousemove", "700", "600", "mouseup", "1" });
    }
    // Return starts the take; the hot key stops it; the movie lands in the library.
    std::optional<QString> recordTake(const std::function<void()> &during = {})
    {
        const int before = records().size();
        if (!xdotool({ "key", "Return" }) || !QTest::qWaitFor([this] { return outlineShown(); }, 10000))
            return std::nullopt;
        QTest::qWait(1500);
        if (during)
            during();
        if (!pressUntil(
                QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5))
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return records().size() == before + 1; }, 30000))
            return std::nullopt;
        return LibraryHistoryStore(libraryRoot()).filePath(records().first());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_surface = PatternWindow::showSolid(m_surfaceFrame, surfaceColour, Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(markSetupShown());
        QVERIFY(quietRecordings());
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("recordingCountdown"), false));
        QVERIFY(preferences.set(QStringLiteral("recordingCamera"), true));
        QVERIFY(preferences.set(QStringLiteral("recordingCameraSize"), QStringLiteral("medium")));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void theBubbleShowsTheCameraAndTheTakeRecordsIt()
    {
        QVERIFY(start(movingCamera));
        QVERIFY(openRecordBar());
        QTRY_VERIFY_WITH_TIMEOUT(!bubbles().isEmpty(), 10000);
        const auto bubbleInPlace = [this] {
            const std::optional<QRect> frame = windowGeometry(bubbles().value(0));
            return frame && (frame->topLeft() - m_bubble.topLeft()).manhattanLength() <= 2
                && frame->size() == m_bubble.size();
        };
        if (!QTest::qWaitFor(bubbleInPlace, 5000)) {
            const QRect frame = windowGeometry(bubbles().value(0)).value_or(QRect());
            QFAIL(qPrintable(QStringLiteral("the bubble stays at %1,%2 %3x%4")
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height())));
        }
        // The picture on screen is the camera's, and it moves.
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNotSurface(grab(m_bubble), QRect(QPoint(), m_bubble.size())) > 1200, 10000);
        const QImage first = grab(m_bubble);
        QTRY_VERIFY_WITH_TIMEOUT(grab(m_bubble) != first, 5000);

        // The take keeps the very bubble, and the movie shows it where it lies in the area.
        const QString bubbleWindow = bubbles().first();
        // The user drags it 100 points to the left during the take.
        const QPoint centre = m_bubble.center();
        const std::optional<QString> movie = recordTake([&] {
            QCOMPARE(bubbles(), QStringList { bubbleWindow });
            QVERIFY(xdotool({ "mousemove", QString::number(centre.x()), QString::number(centre.y()), "mousedown", "1",
                "mousemove", QString::number(centre.x() - 10), QString::number(centre.y()), "mousemove",
                QString::number(centre.x() - 60), QString::number(centre.y()), "mousemove",
                QString::number(centre.x() - 100), QString::number(centre.y()), "mouseup", "1" }));
            QTRY_VERIFY_WITH_TIMEOUT(
                std::abs(windowGeometry(bubbleWindow).value_or(QRect()).x() - (m_bubble.x() - 100)) <= 3, 5000);
            QTest::qWait(1000);
        });
        QVERIFY(movie);
        QTRY_VERIFY_WITH_TIMEOUT(bubbles().isEmpty(), 5000);
        const MovieProbe probe = MovieProbe::read(*movie);
        QVERIFY2(probe.ok, qPrintable(probe.error));
        QCOMPARE(probe.streams.first().size, m_area.size());
        const QList<QImage> frames = MovieProbe::colourFrames(*movie, m_area.size());
        QVERIFY(frames.size() >= 10);
        const QRect inMovie = m_bubble.translated(-m_area.topLeft());
        const QImage early = frames.at(2);
        const QImage late = frames.at(frames.size() - 2);
        QVERIFY(pixelsNotSurface(early, inMovie) > 1200);
        // At the end it shows where it was dragged, and its first place shows the surface again.
        QVERIFY(pixelsNotSurface(late, inMovie.translated(-100, 0)) > 1200);
        QCOMPARE(pixelsNotSurface(late, inMovie), 0);
        // Away from the bubble the area shows the surface.
        QVERIFY(nearColour(late.pixelColor(40, 40), surfaceColour));
    }

    void aCameraThatCannotBeOpenedLeavesTheTakeToRecord()
    {
        QVERIFY(start(missingCamera));
        QVERIFY(openRecordBar());
        QTest::qWait(1000);
        // A bubble made while the camera is still being opened goes when the opening fails, which a
        // busy machine can take a while to tell.
        QVERIFY(QTest::qWaitFor([this] { return bubbles().isEmpty(); }, 10000));
        const std::optional<QString> movie = recordTake();
        QVERIFY(movie);
        const QList<QImage> frames = MovieProbe::colourFrames(*movie, m_area.size());
        QVERIFY(!frames.isEmpty());
        QCOMPARE(pixelsNotSurface(frames.last(), m_bubble.translated(-m_area.topLeft())), 0);
    }
};

QTEST_MAIN(CameraBubbleDesktopTest)
#include "tst_camerabubble_desktop.moc"
