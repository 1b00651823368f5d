#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/CardPicture.h"
#include "Support/DimProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

// Snapping in the selection overlay of the real program: a window shows a card on a plain page; the
// pointer rests on the card, the overlay highlights it, and a click stores exactly the card. A Ctrl
// key still held from the hot key that opened the overlay does not count until it is pressed again.
class ObjectSnappingTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_window;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_frame { 200, 150, 640, 420 }; // the window on the screen
    const QRect m_card { 160, 100, 280, 180 }; // the card in the window

    QImage stored(const LibraryItem &item) const { return QImage(LibraryHistoryStore(libraryRoot()).filePath(item)); }
    QPoint onScreen(QPoint inWindow) const { return m_frame.topLeft() + inWindow; }
    QPoint restingPoint() const { return onScreen(CardPicture::restingPointIn(m_card)); }

    // Probes clear of the pointer's loupe (below right of it), the size read-out (below the card) and
    // the corner brackets: the page at the window's top left, and the card's left half.
    QPoint pageProbe() const { return QPoint(20, 20); }
    QPoint cardProbe() const { return m_card.topLeft() + QPoint(m_card.width() / 4, m_card.height() / 2); }

    bool overlayShown() { return dimmedAt(*m_grabber, m_window->picture(), m_frame.topLeft(), pageProbe()); }
    bool windowShown() { return samePixels(m_grabber->grabArea(m_frame, false).image, m_window->picture()); }
    // The card shows undimmed inside the dimmed page: the overlay highlights it.
    bool cardHighlighted()
    {
        const auto grab = m_grabber->grabArea(QRect(onScreen(cardProbe()), QSize(1, 1)), false);
        return grab.ok() && grab.image.pixel(0, 0) == m_window->picture().pixel(cardProbe()) && overlayShown();
    }

    QString m_covering;
    // After a capture the page shows again once the overlay has gone. Panels of ours that show for a
    // moment after a capture may lie over it meanwhile: what covers it after 5 s is noted, and it must
    // be clear within 15 s.
    bool pageShowsAgain()
    {
        if (QTest::qWaitFor([this] { return windowShown(); }, 5000))
            return true;
        m_covering = windowsOver(m_program.processId(), m_frame);
        qWarning("the page is still covered after 5 s: %s", qPrintable(m_covering));
        if (QTest::qWaitFor([this] { return windowShown(); }, 10000))
            return true;
        m_covering = QStringLiteral("still covered after 15 s: ") + windowsOver(m_program.processId(), m_frame);
        return false;
    }

    void start(bool snapsByDefault)
    {
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("screenshotSnapToObjects"), snapsByDefault));
        }
        QVERIFY(startProgram(m_program));
        // The library window that the program opens at launch can be raised over the test's window.
        QVERIFY(closeLaunchLibraryWindow(m_program.processId()));
    }

    // Presses the Capture Area hot key until the overlay comes up (the program registers its hot keys
    // shortly after it starts). With holdControl, Ctrl stays down afterwards.
    bool openOverlay(bool holdControl = false)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const bool pressed = holdControl
                ? xdotool({ "keydown", "ctrl+alt+super+4" }) && xdotool({ "keyup", "4", "super", "alt" })
                : xdotool({ "key", "ctrl+alt+super+4" });
            if (!pressed)
                return false;
            if (QTest::qWaitFor([this] { return overlayShown(); }, 1000))
                return true;
            if (holdControl && !xdotool({ "keyup", "ctrl" }))
                return false;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_window = PatternWindow::showAt(
            CardPicture::picture(m_frame.size(), m_card), m_frame.topLeft(), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_window);
        QTRY_VERIFY(windowShown());
    }

    void cleanup()
    {
        xdotool({ "keyup", "ctrl" });
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void restingOnTheCardHighlightsItAndAClickStoresIt()
    {
        start(true);
        const qsizetype before = records().size();
        QVERIFY(xdotool({ "mousemove", "1500", "900" }));
        QVERIFY(openOverlay());
        QVERIFY(!cardHighlighted());
        QVERIFY(xdotool({ "mousemove", QString::number(restingPoint().x()), QString::number(restingPoint().y()) }));
        QTRY_VERIFY_WITH_TIMEOUT(cardHighlighted(), 10000);
        QVERIFY(xdotool({ "click", "1" }));

        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 20000);
        QString why;
        QVERIFY2(samePixels(stored(records().first()), m_window->picture().copy(m_card), &why), qPrintable(why));
        QTRY_VERIFY(keyboardIsFree());
        QVERIFY2(pageShowsAgain(), qPrintable(m_covering));
    }

    void controlHeldFromTheHotKeyCountsOnlyOncePressedAgain()
    {
        start(false);
        const qsizetype before = records().size();
        const QString restX = QString::number(restingPoint().x());
        const QString restY = QString::number(restingPoint().y());
        QVERIFY(xdotool({ "mousemove", restX, restY }));

        // Ctrl is still down from the hot key: snapping stays off. A click on the card takes nothing, and
        // an area drawn around the card is kept as drawn, not trimmed to the card.
        QVERIFY(openOverlay(true));
        QVERIFY(xdotool({ "mousemove", QString::number(restingPoint().x() - 5), restY, "mousemove", restX, restY }));
        QVERIFY(xdotool({ "click", "1" }));
        const QPoint from = onScreen(m_card.topLeft() - QPoint(60, 40));
        const QPoint to = onScreen(m_card.bottomRight() + QPoint(50, 30));
        QVERIFY(xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
            "mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
            "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 20000);
        QString why;
        const QRect drawn(from - m_frame.topLeft(), to - m_frame.topLeft());
        QVERIFY2(samePixels(stored(records().first()), m_window->picture().copy(drawn.adjusted(0, 0, -1, -1)), &why),
            qPrintable(why));
        QVERIFY(xdotool({ "keyup", "ctrl" }));
        QTRY_VERIFY(keyboardIsFree());
        QVERIFY2(pageShowsAgain(), qPrintable(m_covering));

        // Pressed afresh inside the overlay, Ctrl turns snapping on: the card is highlighted and taken.
        QVERIFY(openOverlay());
        QVERIFY(xdotool({ "keydown", "ctrl" }));
        QVERIFY(xdotool({ "mousemove", QString::number(restingPoint().x() - 5), restY, "mousemove", restX, restY }));
        QTRY_VERIFY_WITH_TIMEOUT(cardHighlighted(), 10000);
        QVERIFY(xdotool({ "click", "1" }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 2, 20000);
        QVERIFY2(samePixels(stored(records().first()), m_window->picture().copy(m_card), &why), qPrintable(why));
        QVERIFY(xdotool({ "keyup", "ctrl" }));
        QTRY_VERIFY(keyboardIsFree());
    }
};

QTEST_MAIN(ObjectSnappingTest)
#include "tst_objectsnapping_desktop.moc"
