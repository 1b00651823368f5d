/*
 * Checks the capture service on a real X screen split into two monitors, the right one with two
 * pixels per point. Two pattern windows, one per monitor, stay up for the whole run, and captures
 * of areas, displays and windows are compared with the patterns pixel by pixel. The service learns
 * which panels are showing from a set the test class owns and changes between captures. Captures
 * come back as futures, which are waited for with the event loop running. Before each test both
 * windows must be seen to show their own picture again, so one test's leftovers do not spoil the
 * next.
 */
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureDesktop.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/ScreenContentList.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Screens/DisplayIdentifier.h"
#include "Platform/X11/Windows/EwmhWindowList.h"
#include "Support/PatternWindow.h"
#include "Support/VirtualMonitors.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

// The right monitor has twice the pixels per point; Qt reads the factors when it starts.
static const bool s_scaleFactors = [] {
    // A static initialiser runs before main, so the variable is set before QTEST_MAIN makes the
    // application object. The names must match those given to the monitors in initTestCase.
    qputenv("QT_SCREEN_SCALE_FACTORS", "left=1;right=2");
    return true;
}();

namespace {

// Waits up to ten seconds with events being processed. Calling result() at once would block this
// thread, and the events that finish the capture would never be handled.
template<typename T> T await(QFuture<T> future)
{
    // Results arrive from the event loop when panels had to be hidden.
    QDeadlineTimer deadline(10000);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

// A plain frameless top-level widget that stays above others, as our floating panels are.
class Panel : public QWidget
{
public:
    // The window fills itself with one flat colour, so a single grabbed pixel tells whether the
    // panel is on screen.
    explicit Panel(const QColor &colour)
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        setAutoFillBackground(true);
    }
    // Counts hide events, which tells a panel that was taken away and brought back from one that
    // was never touched: both are visible afterwards.
    int hides = 0;

protected:
    void hideEvent(QHideEvent *) override { ++hides; }
};

// Looks the window up in a list made anew on each call, so its frame is current; empty if the
// window is not listed.
std::optional<WindowInfo> listed(quint32 id)
{
    auto list = EwmhWindowList::create();
    for (const WindowInfo &w : list->windows()) {
        if (w.id == id)
            return w;
    }
    return std::nullopt;
}

// The session's displays, with the panels the test says are showing.
class PanelsShown : public PlatformCaptureDesktop
{
public:
    explicit PanelsShown(const QSet<quint32> &panels)
        : PlatformCaptureDesktop(CapturePlatform::session()), m_panels(panels)
    { }
    QSet<quint32> visiblePanels() const override { return m_panels; }

private:
    // A reference, not a copy: what a test puts into the set after the service was built is seen
    // at the next call. The set has to outlive this object.
    const QSet<quint32> &m_panels;
};

} // namespace

class CaptureTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_service, so it is destroyed after it; the service's desktop refers to this
    // set.
    QSet<quint32> m_panels;
    std::unique_ptr<CaptureService> m_service;
    std::unique_ptr<PatternWindow> m_left; // on the left monitor, one pixel per point
    std::unique_ptr<PatternWindow> m_right; // on the right monitor, two pixels per point
    quint32 m_leftID = displayIdentifier("left");
    quint32 m_rightID = displayIdentifier("right");

    // The window's rectangle in its display's points.
    static QRectF local(const QWindow &w)
    {
        // Window geometry is in global coordinates, while a capture region counts from its
        // display's corner. On the right monitor 1320,260 less 1280,200 gives 40,60.
        return QRectF(w.geometry()).translated(-QPointF(w.screen()->geometry().topLeft()));
    }

    static QImage asDrawn(const PatternWindow &w)
    {
        // Only the local copy loses its ratio; the pixels stay as they are, so sizes and positions
        // count in pixels as in a capture.
        QImage picture = w.picture();
        picture.setDevicePixelRatio(1);
        return picture;
    }

    // Exposure alone does not prove that the pattern has reached the screen, so captures are
    // repeated until one equals it. False after ten seconds without a match.
    bool showsItself(PatternWindow &w, const QString &screen)
    {
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // Until Qt places the window on the expected screen, local() would measure from the
            // wrong corner.
            if (w.screen()->name() == screen) {
                const auto r
                    = await(m_service->capture(CaptureRegion(displayIdentifier(screen), local(w)), false, {}, true));
                if (r.ok() && samePixels(r.value(), asDrawn(w)))
                    return true;
            }
            // qWait also runs the event loop, which lets the window paint between attempts.
            QTest::qWait(20);
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(s_scaleFactors);
        QString error;
        QVERIFY2(
            splitScreenIntoMonitors(
                { { "left", QRect(0, 0, 1280, 1024), true }, { "right", QRect(1280, 200, 640, 720), false } }, &error),
            qPrintable(error));
        // Qt hears of the new monitors through events, so the count and the ratio are waited for.
        // Later code takes screen 1 to be the right monitor.
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);
        QTRY_COMPARE(QGuiApplication::screens().at(1)->devicePixelRatio(), 2.0);

        m_service = std::make_unique<CaptureService>(
            CaptureService::platformEnvironment(CapturePlatform::session(), std::make_shared<PanelsShown>(m_panels)));
        QVERIFY(m_service->environment().grabber);

        m_left = std::make_unique<PatternWindow>(PatternWindow::pattern(QSize(300, 200)));
        m_left->setPosition(100, 150);
        m_left->show();
        QVERIFY(showsItself(*m_left, "left"));

        // 240 by 200 pixels at a ratio of 2 make a window of 120 by 100 points.
        QImage fine = PatternWindow::pattern(QSize(240, 200));
        fine.setDevicePixelRatio(2);
        m_right = std::make_unique<PatternWindow>(fine);
        m_right->setScreen(QGuiApplication::screens().at(1));
        m_right->setPosition(1280 + 40, 200 + 60);
        m_right->show();
        QVERIFY(showsItself(*m_right, "right"));
    }

    void init()
    {
        // Whatever an earlier test put over them has gone and they have painted themselves again.
        QVERIFY(showsItself(*m_left, "left"));
        QVERIFY(showsItself(*m_right, "right"));
    }

    void areaOnEachDisplay()
    {
        for (PatternWindow *w : { m_left.get(), m_right.get() }) {
            const quint32 display = w == m_left.get() ? m_leftID : m_rightID;
            const auto r = await(m_service->capture(CaptureRegion(display, local(*w)), false, {}, false));
            QVERIFY(r.ok());
            QString why;
            QVERIFY2(samePixels(r.value(), asDrawn(*w), &why), qPrintable(why));
        }
        QCOMPARE(local(*m_right), QRectF(40, 60, 120, 100));
    }

    void wholeDisplays()
    {
        const auto left = await(m_service->capture(CaptureRegion(m_leftID, QRectF(0, 0, 1280, 1024)), false, {}, true));
        // The region is in points and the image in pixels: 320 by 360 points come back as 640 by
        // 720.
        const auto right = await(m_service->capture(CaptureRegion(m_rightID, QRectF(0, 0, 320, 360)), false, {}, true));
        QVERIFY(left.ok() && right.ok());
        QCOMPARE(left.value().size(), QSize(1280, 1024));
        QCOMPARE(right.value().size(), QSize(640, 720));
        QVERIFY(samePixels(left.value().copy(100, 150, 300, 200), asDrawn(*m_left)));
        // The window lies 40,60 points into its display, which is 80,120 in pixels.
        QVERIFY(samePixels(right.value().copy(80, 120, 240, 200), asDrawn(*m_right)));

        // Frozen stills of both displays at one moment.
        const QHash<quint32, QImage> stills = await(m_service->stills({ m_leftID, m_rightID, 12345 }));
        // 12345 belongs to neither monitor and gets no entry, so three identifiers yield two
        // stills.
        QCOMPARE(stills.size(), 2);
        QVERIFY(samePixels(stills.value(m_leftID), left.value()));
        QVERIFY(samePixels(stills.value(m_rightID), right.value()));
    }

    void windowByID()
    {
        for (PatternWindow *w : { m_left.get(), m_right.get() }) {
            const std::optional<WindowInfo> info = listed(quint32(w->winId()));
            QVERIFY(info);
            const auto r = await(m_service->captureWindow(quint32(w->winId()), true, false));
            QVERIFY(r.ok());
            const WindowCapture &c = r.value();
            QCOMPARE(c.image.size(), info->frame.size());
            // The image covers the window with its frame, so the client rectangle is moved to
            // count from the frame's corner before the pattern is cut out.
            const QRect client(info->client.topLeft() - info->frame.topLeft(), info->client.size());
            QVERIFY(samePixels(c.image.copy(client), asDrawn(*w)));
            QCOMPARE(c.displayID, std::optional(w == m_left.get() ? m_leftID : m_rightID));
            QCOMPARE(c.scale, w == m_left.get() ? 1.0 : 2.0);
        }
        // A window that has gone is reported, not waited for.
        PatternWindow gone(PatternWindow::solid(QSize(50, 50), Qt::red));
        gone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gone));
        // Read before destroy(): winId() on a destroyed QWindow would create a new native window.
        const quint32 id = quint32(gone.winId());
        gone.destroy();
        const auto r = await(m_service->captureWindow(id, false, false));
        QCOMPARE(r.error().serviceError(), std::optional(CaptureServiceError::missingWindow));
    }

    void ourPanelsAreNotInTheStill()
    {
        Panel over(QColor(255, 0, 255));
        over.setGeometry(150, 200, 120, 80); // over the left pattern
        Panel away(QColor(0, 255, 255));
        away.setGeometry(900, 800, 100, 60);
        over.show();
        away.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        QVERIFY(QTest::qWaitForWindowExposed(&away));
        auto grabber = m_service->environment().grabber;
        // Grabs straight from the screen, past the service, to make sure the panel has painted.
        // 200,240 lies inside it, as it spans 150 to 269 and 200 to 279.
        QTRY_COMPARE(grabber->grabArea(QRect(200, 240, 1, 1), false).image.pixel(0, 0), qRgb(255, 0, 255));
        m_panels = { quint32(over.winId()), quint32(away.winId()) };
        // Hides are counted from here, so the figures below belong to the one capture.
        over.hides = away.hides = 0;

        const auto r = await(m_service->capture(CaptureRegion(m_leftID, local(*m_left)), false, {}, false));
        QVERIFY(r.ok());
        QString why;
        QVERIFY2(samePixels(r.value(), asDrawn(*m_left), &why), qPrintable(why));
        // The panel over the area was taken away and is back; the one elsewhere was left alone.
        QCOMPARE(over.hides, 1);
        QCOMPARE(away.hides, 0);
        QTRY_VERIFY(over.isVisible());
        QTRY_COMPARE(grabber->grabArea(QRect(200, 240, 1, 1), false).image.pixel(0, 0), qRgb(255, 0, 255));

        // A window of ours that the caller names is kept out the same way.
        m_panels.clear();
        // The set is empty now, so the panel is kept out by the list in the call alone.
        const auto named = await(
            m_service->capture(CaptureRegion(m_leftID, local(*m_left)), false, { quint32(over.winId()) }, false));
        QVERIFY2(samePixels(named.value(), asDrawn(*m_left), &why), qPrintable(why));
        // Without being named it is in the picture: X11 cannot leave windows out by itself.
        QTRY_COMPARE(grabber->grabArea(QRect(200, 240, 1, 1), false).image.pixel(0, 0), qRgb(255, 0, 255));
        const auto shown = await(m_service->capture(CaptureRegion(m_leftID, local(*m_left)), false, {}, false));
        // Screen point 200,240 less the window's corner at 100,150 gives 100,90 in the picture.
        QCOMPARE(shown.value().pixel(100, 90), qRgb(255, 0, 255));
    }

    void pointerOnlyWhenAsked()
    {
        // With its hot spot at its top left corner and the pointer at 50,60, the green square
        // covers 50 to 59 across and 60 to 69 down. Hence 59,69 is its last pixel and 60,70 shows
        // the pattern.
        QPixmap arrow(10, 10);
        arrow.fill(QColor(0, 255, 0));
        m_left->setCursor(QCursor(arrow, 0, 0));
        QCursor::setPos(m_left->mapToGlobal(QPoint(50, 60)));
        const CaptureRegion region(m_leftID, local(*m_left));
        // The new cursor and position may take a moment to reach the screen, so captures are
        // repeated until the green shows.
        QTRY_COMPARE(await(m_service->capture(region, true, {}, false)).value().pixel(50, 60), qRgb(0, 255, 0));
        const auto with = await(m_service->capture(region, true, {}, false));
        const auto without = await(m_service->capture(region, false, {}, false));
        QCOMPARE(with.value().pixel(59, 69), qRgb(0, 255, 0));
        QCOMPARE(with.value().pixel(60, 70), asDrawn(*m_left).pixel(60, 70));
        QVERIFY(samePixels(without.value(), asDrawn(*m_left)));
        m_left->unsetCursor();
        // Parks the pointer away from both pattern windows for the tests that follow.
        QCursor::setPos(5, 1000);
    }

    void sourceApplication()
    {
        // Another program's window, and a .desktop file that names it.
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        QVERIFY(QDir().mkpath(apps));
        QFile entry(apps + "/test-message-viewer.desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Message Viewer\nStartupWMClass=Xmessage\n");
        entry.close();
        QProcess other;
        // Placed at 600,500, clear of the left pattern, which ends before 400,350.
        other.start("xmessage", { "-geometry", "+600+500", "-bg", "#2040a0", "Lumatrope test window" });
        if (!other.waitForStarted())
            QSKIP("xmessage is not installed");
        std::optional<WindowInfo> window;
        QTRY_VERIFY([&] {
            for (const WindowInfo &w : EwmhWindowList::create()->windows()) {
                if (w.className == QLatin1String("Xmessage"))
                    window = w;
            }
            return window.has_value();
        }());

        CaptureAppLookup lookup(CaptureAppLookup::platformEnvironment(CapturePlatform::session()));
        // The left monitor starts at 0,0 with one pixel per point, so the client rectangle serves
        // as a region unchanged.
        const auto app = lookup.appForArea(CaptureRegion(m_leftID, QRectF(window->client)));
        QVERIFY(app);
        QCOMPARE(app->name, QStringLiteral("Message Viewer"));
        // The identifier expected is the name of the .desktop file without its ending, while the
        // name comes from its Name entry.
        QCOMPARE(app->bundleID, std::optional<QString>("test-message-viewer"));
        QCOMPARE(lookup.appForWindow(window->id)->name, QStringLiteral("Message Viewer"));
        // Our own window is never the source of an area.
        QVERIFY(!lookup.appForArea(CaptureRegion(m_leftID, local(*m_left))));

        // xmessage stays up until it is answered, so it is ended here and waited for.
        other.kill();
        QVERIFY(other.waitForFinished());
    }
};

QTEST_MAIN(CaptureTest)
#include "tst_capture.moc"
