#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Selection/OverlaySelectionController.h"
#include "Framewright/Selection/SelectionAccessories.h"
#include "Framewright/Selection/SelectionView.h"
#include "Framewright/Selection/SelectionWindow.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Screens/DisplayIdentifier.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/VirtualMonitors.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

// Qt reads per-screen factors when it starts; the left monitor is a high-density one.
static const bool s_scaleFactors = [] {
    qputenv("QT_SCREEN_SCALE_FACTORS", "left=2;right=1");
    return true;
}();

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The selection across two displays of different densities: a window per display, the keyboard
// following the pointer, one selection at a time, regions in each display's own points.
class SelectionMonitorsTest : public QObject
{
    Q_OBJECT

private:
    IsolatedEnvironment m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<CaptureService> m_capture;
    std::unique_ptr<OverlaySelectionController> m_controller;

    SelectionWindow *windowOf(const QString &name) const
    {
        for (SelectionWindow *window : m_controller->windows()) {
            if (window->displayID() == displayIdentifier(name))
                return window;
        }
        return nullptr;
    }

    std::shared_ptr<std::optional<std::optional<CaptureRegion>>> open(SelectionMode mode)
    {
        auto answer = std::make_shared<std::optional<std::optional<CaptureRegion>>>();
        m_controller->select(mode, false, {}, [answer](std::optional<CaptureRegion> region) { *answer = region; });
        return answer;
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
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);
        m_preferences = std::make_unique<PreferencesStore>(m_isolated.configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_capture = std::make_unique<CaptureService>(CaptureService::platformEnvironment(CapturePlatform::session()));
        m_controller
            = std::make_unique<OverlaySelectionController>(*m_capture, *m_preferences, CapturePlatform::session());
    }

    void cleanup() { m_controller->finish(std::nullopt); }

    void oneWindowPerDisplayAndTheKeyboardFollowsThePointer()
    {
        QVERIFY(xdotool({ "mousemove", "100", "100" }));
        auto answer = open(SelectionMode::scroll);
        QTRY_COMPARE(m_controller->windows().size(), 2);
        SelectionWindow *left = windowOf("left");
        SelectionWindow *right = windowOf("right");
        QVERIFY(left && right);
        QCOMPARE(left->geometry(), QRect(0, 0, 640, 512));
        QCOMPARE(right->geometry(), QRect(1280, 200, 640, 720));
        // The left still is in device pixels, twice the points.
        QCOMPARE(left->selectionView()->frozen().size(), QSize(1280, 1024));
        QCOMPARE(right->selectionView()->frozen().size(), QSize(640, 720));
        QTRY_VERIFY(left->holdsKeyboard());
        QCOMPARE(m_controller->focusWindow(), left);
        // Each screen shows its message while nothing is chosen.
        QVERIFY(left->selectionView()->message()->isVisible());
        QVERIFY(right->selectionView()->message()->isVisible());
        QCOMPARE(left->selectionView()->hintTitle(), QString());

        QVERIFY(xdotool({ "mousemove", "1500", "500" }));
        QTRY_COMPARE(m_controller->focusWindow(), right);
        QTRY_VERIFY(right->holdsKeyboard());
        QVERIFY(!left->holdsKeyboard());
        QVERIFY(!answer->has_value());
    }

    void aSelectionOnOneDisplayClearsTheOther()
    {
        auto answer = open(SelectionMode::scroll);
        QTRY_COMPARE(m_controller->windows().size(), 2);
        SelectionView *left = windowOf("left")->selectionView();
        SelectionView *right = windowOf("right")->selectionView();
        QVERIFY(xdotool({ "mousemove", "200", "200", "mousedown", "1", "mousemove", "300", "250", "mousemove", "400",
            "300", "mouseup", "1" }));
        QTRY_VERIFY(!left->currentRect().isEmpty());
        // Device pixels (200, 200)–(400, 300) on the left are points (100, 100)–(200, 150).
        QCOMPARE(left->currentRect(), QRectF(100, 512 - 150, 100, 50));
        QVERIFY(xdotool({ "mousemove", "1400", "300", "mousedown", "1", "mousemove", "1450", "350", "mousemove", "1500",
            "400", "mouseup", "1" }));
        QTRY_VERIFY(!right->currentRect().isEmpty());
        QVERIFY(left->currentRect().isEmpty());
        QTRY_COMPARE(m_controller->focusWindow(), windowOf("right"));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        QCOMPARE(answer->value()->displayID, displayIdentifier("right"));
        QCOMPARE(answer->value()->rect, QRectF(120, 100, 100, 100));
    }

    void theFrozenPieceOfADenseDisplayIsInPixels()
    {
        m_preferences->set(QStringLiteral("screenshotFreezeScreen"), true);
        auto answer = open(SelectionMode::capture);
        QTRY_COMPARE(m_controller->windows().size(), 2);
        QTRY_VERIFY(windowOf("left")->isVisible());
        QVERIFY(xdotool({ "mousemove", "200", "200", "mousedown", "1", "mousemove", "300", "250", "mousemove", "400",
            "300", "mouseup", "1" }));
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        QCOMPARE(answer->value()->displayID, displayIdentifier("left"));
        QCOMPARE(answer->value()->rect, QRectF(100, 100, 100, 50));
        const std::optional<QImage> piece = m_controller->takeFrozenCapture(*answer->value());
        QVERIFY(piece);
        QCOMPARE(piece->size(), QSize(200, 100));
        m_preferences->set(QStringLiteral("screenshotFreezeScreen"), false);
    }
};

QTEST_MAIN(SelectionMonitorsTest)
#include "tst_selectionmonitors.moc"
