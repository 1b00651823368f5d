#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QTest>

#include <cmath>

using namespace ProgramDriver;

namespace {

constexpr quint32 ctrlAltSuper = ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super);
const QColor beneathColor(0, 200, 0);
const QColor capturedColor(0, 0, 255);

QStringList at(const QPoint &p)
{
    return { QString::number(p.x()), QString::number(p.y()) };
}

} // namespace

// Pins in the real program, as a user works with them: a pin-mode capture over a window of one colour,
// moved, resized and zoomed with the pointer, copied, faded, closed with its keys, and the pin commands
// of the program. Pins are translucent: run with and without a compositor (FW_COMPOSITOR=1).
class PinsDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_beneath;
    std::unique_ptr<PatternWindow> m_source;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_sourceFrame { 40, 40, 400, 300 };

    QStringList pins() { return windowsTitled(m_program.processId(), QStringLiteral("Pin")); }
    QRect frameOf(const QString &pin) { return windowGeometry(pin).value_or(QRect()); }
    QColor pixel(const QPoint &p)
    {
        const GrabResult grab = m_grabber->grabArea(QRect(p, QSize(1, 1)), false);
        return grab.ok() ? QColor(grab.image.pixel(0, 0)) : QColor();
    }
    bool overlayShown()
    {
        const QColor shown = pixel(m_sourceFrame.topLeft() + QPoint(20, 20));
        return shown.blue() < 200 && shown.blue() > 100;
    }
    // A human's drag: press, several moves, release.
    bool drag(const QPoint &from, const QPoint &to)
    {
        QStringList script { QStringLiteral("mousemove") };
        script << at(from) << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int step = 1; step <= 5; ++step) {
            script << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
                   << at(from + (to - from) * step / 5);
        }
        script << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
        return xdotool(script);
    }
    bool pinModeCapture()
    {
        bool shown = false;
        for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
            if (!xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+p") }))
                return false;
            shown = QTest::qWaitFor([this] { return overlayShown(); }, 1000);
        }
        return shown && drag(QPoint(100, 100), QPoint(300, 250)) && xdotool({ QStringLiteral("key"), "Return" });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        // An ordinary window beneath every pin (smaller than the screen: a window manager takes an
        // undecorated window that covers the screen for a full-screen one, stacked above the rest).
        m_beneath = std::make_unique<PatternWindow>(PatternWindow::solid(QSize(1400, 800), beneathColor));
        m_beneath->setPosition(300, 150);
        m_beneath->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_beneath.get()));
        m_source = PatternWindow::showSolid(m_sourceFrame, capturedColor, Qt::X11BypassWindowManagerHint);
        QVERIFY(m_source);

        QVERIFY(setShortcut(QStringLiteral("pin"), int(KeyCode::p), ctrlAltSuper));
        QVERIFY(setShortcut(QStringLiteral("pinLast"), int(KeyCode::l), ctrlAltSuper));
        QVERIFY(setShortcut(QStringLiteral("togglePins"), int(KeyCode::j), ctrlAltSuper));
        QVERIFY(setShortcut(QStringLiteral("closePins"), int(KeyCode::k), ctrlAltSuper));
        QVERIFY(startProgram(m_program));
        // The library window that the program opens at launch would lie between a pin and the
        // window beneath it.
        QVERIFY(closeLaunchLibraryWindow(m_program.processId()));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aPinModeCaptureOpensAPinAboveOnEveryDesktop()
    {
        QVERIFY(xdotool({ "mousemove", "900", "600" }));
        QVERIFY(pinModeCapture());
        QTRY_COMPARE_WITH_TIMEOUT(pins().size(), 1, 20000);
        QVERIFY(!pins().isEmpty());
        const QString pin = pins().constFirst();
        QTRY_VERIFY_WITH_TIMEOUT(windowStates(pin).contains(QStringLiteral("_NET_WM_STATE_ABOVE")), 20000);
        QVERIFY(windowStates(pin).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        QVERIFY(windowStates(pin).contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")));
        QCOMPARE(windowDesktop(pin), std::optional<quint32>(0xFFFFFFFF));
        // The picture at its point size, centred on the screen the pointer is on.
        QTRY_COMPARE_WITH_TIMEOUT(frameOf(pin).size(), QSize(200, 150), 20000);
        const QRect frame = frameOf(pin);
        QTRY_COMPARE_WITH_TIMEOUT(pixel(frame.center()), capturedColor, 20000);
    }

    void draggingTheInsideMovesThePin()
    {
        QVERIFY(!pins().isEmpty());
        const QString pin = pins().constFirst();
        const QRect before = frameOf(pin);
        QVERIFY(drag(before.center(), before.center() + QPoint(-120, -90)));
        // The window manager takes over after the first few points of travel.
        const auto movedBy = [&] { return frameOf(pin).topLeft() - before.topLeft(); };
        QTRY_VERIFY2((movedBy() - QPoint(-120, -90)).manhattanLength() <= 45,
            qPrintable(QStringLiteral("%1,%2").arg(movedBy().x()).arg(movedBy().y())));
        QCOMPARE(frameOf(pin).size(), before.size());
    }

    void anEdgeDragKeepsTheAspect()
    {
        QVERIFY(!pins().isEmpty());
        const QString pin = pins().constFirst();
        const QRect before = frameOf(pin);
        const QPoint rightEdge(before.right() - 1, before.center().y());
        QVERIFY(drag(rightEdge, rightEdge + QPoint(100, 37)));
        // The left edge stays; the height follows the width.
        QTRY_COMPARE_WITH_TIMEOUT(frameOf(pin).width(), 300, 20000);
        QCOMPARE(frameOf(pin).height(), 225);
        QCOMPARE(frameOf(pin).left(), before.left());
    }

    void altWithTheWheelZoomsAboutThePointer()
    {
        QVERIFY(!pins().isEmpty());
        const QString pin = pins().constFirst();
        const QRect before = frameOf(pin);
        QVERIFY(xdotool({ QStringLiteral("mousemove"), at(before.topLeft())[0], at(before.topLeft())[1] }));
        QVERIFY(xdotool({ "mousemove", QString::number(before.left() + 30), QString::number(before.top() + 100),
            "keydown", "alt", "click", "4", "keyup", "alt" }));
        // One notch up is 10 % larger.
        QTRY_COMPARE_WITH_TIMEOUT(frameOf(pin).width(), 330, 20000);
        QCOMPARE(frameOf(pin).height(), 248);
        // The point under the pointer stayed under it: 30 of 300 across and 100 of 225 down.
        QCOMPARE(frameOf(pin).left(), before.left() - 3);
        QVERIFY(std::abs(frameOf(pin).top() - (before.top() - 10)) <= 1);
    }

    void theStripsCopyPutsTheFullSizeImageOnTheClipboard()
    {
        QVERIFY(!pins().isEmpty());
        const QString pin = pins().constFirst();
        const QRect frame = frameOf(pin);
        // Close, Copy, Lock sit from the strip's start: Copy is the second 28-point button.
        QVERIFY(xdotool({ "mousemove", QString::number(frame.left() + 50), QString::number(frame.top() + 60) }));
        QVERIFY(xdotool({ "mousemove", QString::number(frame.left() + 8 + 4 + 30 + 14),
            QString::number(frame.top() + 8 + 16), "sleep", "0.4", "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardImage().size(), QSize(200, 150), 10000);
        QCOMPARE(clipboardImage().pixelColor(100, 75), capturedColor);
    }

    void aFadedPinShowsWhatLiesBeneathOnlyWithACompositor()
    {
        QVERIFY(!pins().isEmpty());
        const QString pin = pins().constFirst();
        const QRect frame = frameOf(pin);
        // The percentage at the strip's trailing end, scrubbed 50 points to the left.
        const QPoint percent(frame.right() - 8 - 4 - 6 - 12, frame.top() + 8 + 16);
        QVERIFY(xdotool({ "mousemove", at(percent)[0], at(percent)[1], "sleep", "0.3" }));
        QVERIFY(drag(percent, percent + QPoint(-50, 0)));
        const QPoint inside(frame.center().x(), frame.bottom() - 30);
        if (FloatingWindowHints::compositorRunning()) {
            // Half the blue over the green beneath.
            QTRY_VERIFY2_WITH_TIMEOUT(
                std::abs(pixel(inside).green() - 100) <= 6 && std::abs(pixel(inside).blue() - 128) <= 6,
                qPrintable(pixel(inside).name()), 20000);
        } else {
            // No compositor: the faded image blends with the pin's own plate, never with the window beneath.
            QTRY_VERIFY_WITH_TIMEOUT(pixel(inside).red() > 60, 20000);
            QVERIFY(std::abs(pixel(inside).red() - pixel(inside).green()) <= 10);
        }
    }

    void escapeAndCtrlWCloseOnlyThatPin()
    {
        QVERIFY(xdotool({ "mousemove", "900", "600" }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+l"), [this] { return pins().size() == 2; }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+l"), [this] { return pins().size() == 3; }));
        for (const QString &keys : { QStringLiteral("Escape"), QStringLiteral("ctrl+w") }) {
            const QStringList before = pins();
            const QString pin = before.constLast();
            const QRect frame = frameOf(pin);
            QVERIFY(xdotool({ "mousemove", QString::number(frame.center().x()), QString::number(frame.bottom() - 20),
                "click", "1" }));
            QTRY_COMPARE_WITH_TIMEOUT(FloatingWindowHints::activeWindow(), std::optional<quint32>(pin.toUInt()), 20000);
            QVERIFY(xdotool({ "key", keys }));
            QTRY_COMPARE_WITH_TIMEOUT(pins().size(), before.size() - 1, 20000);
            QVERIFY(!pins().contains(pin));
        }
    }

    void hideOrShowPinsAndCloseAllPins()
    {
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+l"), [this] { return pins().size() == 2; }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+j"), [this] { return pins().isEmpty(); }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+j"), [this] { return pins().size() == 2; }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+k"), [this] { return pins().isEmpty(); }));
        // Gone, not hidden: showing the pins again brings nothing back.
        QVERIFY(xdotool({ "key", "ctrl+alt+super+j" }));
        QTest::qWait(500);
        QVERIFY(pins().isEmpty());
    }
};

QTEST_MAIN(PinsDesktopTest)
#include "tst_pins_desktop.moc"
