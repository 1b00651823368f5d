#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Selection/OverlaySelectionController.h"
#include "Framewright/Selection/SelectionView.h"
#include "Framewright/Selection/SelectionWindow.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool overrideRedirect(WId window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_get_window_attributes_reply_t *reply
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    const bool result = reply && reply->override_redirect;
    free(reply);
    xcb_disconnect(c);
    return result;
}

// The pattern's pixel under the dimming: 42 % black over it.
bool dimmedOver(QRgb shown, QRgb under)
{
    const auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    return close(qRed(shown), qRound(qRed(under) * 0.58)) && close(qGreen(shown), qRound(qGreen(under) * 0.58))
        && close(qBlue(shown), qRound(qBlue(under) * 0.58));
}

} // namespace

// The selection overlay on a real X server: a window that bypasses the window manager and covers the
// screen, the still dimmed outside the area, the keyboard taken while it is up and given back after,
// driven by xdotool as a user would.
class SelectionOverlayX11Test : public QObject
{
    Q_OBJECT

private:
    IsolatedEnvironment m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<CaptureService> m_capture;
    std::unique_ptr<OverlaySelectionController> m_controller;
    std::unique_ptr<PatternWindow> m_pattern;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_patternFrame { 100, 150, 400, 300 };

    // Opens a selection whose answer outlives the test function.
    std::shared_ptr<std::optional<std::optional<CaptureRegion>>> open(SelectionMode mode)
    {
        auto answer = std::make_shared<std::optional<std::optional<CaptureRegion>>>();
        m_controller->select(mode, false, {}, [answer](std::optional<CaptureRegion> region) { *answer = region; });
        return answer;
    }

    QImage screenNow() { return m_grabber->grabArea(QRect(0, 0, 1920, 1080), false).image; }

private Q_SLOTS:
    void initTestCase()
    {
        m_preferences = std::make_unique<PreferencesStore>(m_isolated.configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_pattern = PatternWindow::showAt(
            PatternWindow::pattern(m_patternFrame.size()), m_patternFrame.topLeft(), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_pattern);
        QTRY_VERIFY(samePixels(m_grabber->grabArea(m_patternFrame, false).image, m_pattern->picture()));
        m_capture = std::make_unique<CaptureService>(CaptureService::platformEnvironment(CapturePlatform::session()));
        m_controller
            = std::make_unique<OverlaySelectionController>(*m_capture, *m_preferences, CapturePlatform::session());
    }

    void cleanup() { m_controller->finish(std::nullopt); }
    void cleanupTestCase() { m_controller.reset(); }

    void dragChoosesTheAreaOverTheDimmedStill()
    {
        QVERIFY(xdotool({ "mousemove", "700", "700" }));
        auto answer = open(SelectionMode::capture);
        QTRY_COMPARE(m_controller->windows().size(), 1);
        SelectionWindow *window = m_controller->windows().first();
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->geometry(), QRect(0, 0, 1920, 1080));
        QVERIFY(overrideRedirect(window->winId()));
        QTRY_VERIFY(window->holdsKeyboard());
        QVERIFY(!ProgramDriver::keyboardIsFree());

        // The whole screen shows the still, dimmed.
        const QPoint probe(m_patternFrame.topLeft() + QPoint(350, 250));
        QTRY_VERIFY(dimmedOver(screenNow().pixel(probe), m_pattern->picture().pixel(350, 250)));

        QVERIFY(xdotool(
            { "mousemove", "150", "200", "mousedown", "1", "mousemove", "200", "240", "mousemove", "250", "280" }));
        // While the drag goes on, the area shows the still as it is and the rest stays dimmed.
        QTRY_COMPARE(window->selectionView()->currentRect().width(), 100.0);
        QTRY_COMPARE(screenNow().pixel(200, 240), m_pattern->picture().pixel(100, 90));
        QVERIFY(dimmedOver(screenNow().pixel(probe), m_pattern->picture().pixel(350, 250)));
        QVERIFY(xdotool({ "mouseup", "1" }));

        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        QCOMPARE(answer->value()->displayID, ScreenList::current().first().displayID);
        QCOMPARE(answer->value()->rect, QRectF(150, 200, 100, 80));
        QVERIFY(m_controller->windows().isEmpty());
        QTRY_VERIFY(ProgramDriver::keyboardIsFree());
        // The screen shows the pattern again, undimmed.
        QTRY_VERIFY(samePixels(m_grabber->grabArea(m_patternFrame, false).image, m_pattern->picture()));
    }

    void escapeFromTheKeyboardCancels()
    {
        auto answer = open(SelectionMode::capture);
        QTRY_COMPARE(m_controller->windows().size(), 1);
        QTRY_VERIFY(m_controller->windows().first()->holdsKeyboard());
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
        QTRY_VERIFY(ProgramDriver::keyboardIsFree());
    }

    void keysConfirmAScrollingArea()
    {
        auto answer = open(SelectionMode::scroll);
        QTRY_COMPARE(m_controller->windows().size(), 1);
        SelectionView *view = m_controller->windows().first()->selectionView();
        QTRY_VERIFY(m_controller->windows().first()->holdsKeyboard());
        QVERIFY(xdotool({ "mousemove", "300", "300", "mousedown", "1", "mousemove", "350", "350", "mousemove", "400",
            "420", "mouseup", "1" }));
        QTRY_VERIFY(view->confirmBar()->isVisible());
        QVERIFY(!answer->has_value());
        // Shift+Right nudges by 10 points, then Return confirms.
        QVERIFY(xdotool({ "key", "shift+Right" }));
        QTRY_COMPARE(view->currentRect().x(), 310.0);
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        QCOMPARE(answer->value()->rect, QRectF(310, 300, 100, 120));
        QTRY_VERIFY(ProgramDriver::keyboardIsFree());
    }

    void theFrozenStillIsTheCapture()
    {
        m_preferences->set(QStringLiteral("screenshotFreezeScreen"), true);
        auto answer = open(SelectionMode::capture);
        QTRY_COMPARE(m_controller->windows().size(), 1);
        QTRY_VERIFY(m_controller->windows().first()->isVisible());
        QVERIFY(xdotool({ "mousemove", "120", "170", "mousedown", "1", "mousemove", "200", "200", "mousemove", "320",
            "270", "mouseup", "1" }));
        QTRY_VERIFY(answer->has_value() && answer->value().has_value());
        const std::optional<QImage> frozen = m_controller->takeFrozenCapture(*answer->value());
        QVERIFY(frozen);
        QString why;
        QVERIFY2(samePixels(*frozen, m_pattern->picture().copy(20, 20, 200, 100), &why), qPrintable(why));
        m_preferences->set(QStringLiteral("screenshotFreezeScreen"), false);
    }
};

QTEST_MAIN(SelectionOverlayX11Test)
#include "tst_selectionoverlayx11.moc"
