#include "Platform/X11/Capture/XDamageChangeWatch.h"
#include "Support/PatternWindow.h"

#include <QCursor>
#include <QTest>

using namespace std::chrono_literals;

// Whether the recorder may skip a grab: only while nothing in its area was drawn.
class XDamageChangeWatchTest : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<XDamageChangeWatch> makeWatch()
    {
        // Never a change on its own during a test.
        return XDamageChangeWatch::create({}, 1h);
    }
    // Asks until the watch answers "unchanged" (the screen settles) or the deadline passes.
    static bool settles(XDamageChangeWatch &watch, const QRect &area, bool withCursor = false)
    {
        return QTest::qWaitFor([&] { return !watch.changedSince(area, withCursor); }, 5000);
    }
    // Asks until the watch answers "changed"; whether it did within the time a repaint takes.
    static bool seesChange(XDamageChangeWatch &watch, const QRect &area, bool withCursor = false)
    {
        return QTest::qWaitFor([&] { return watch.changedSince(area, withCursor); }, 1000);
    }

private Q_SLOTS:
    void onlyDrawingInsideTheAreaIsAChange()
    {
        auto inside = makeWatch();
        auto elsewhere = makeWatch();
        QVERIFY(inside && elsewhere);
        PatternWindow window(PatternWindow::solid(QSize(200, 150), Qt::red), Qt::X11BypassWindowManagerHint);
        window.setPosition(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect insideArea(120, 120, 50, 50);
        const QRect elsewhereArea(900, 600, 50, 50);

        QVERIFY(inside->changedSince(insideArea, false)); // the first answer is always yes
        QVERIFY(elsewhere->changedSince(elsewhereArea, false));
        QVERIFY(settles(*inside, insideArea));
        QVERIFY(settles(*elsewhere, elsewhereArea));

        window.update();
        QVERIFY(seesChange(*inside, insideArea));
        QVERIFY(!elsewhere->changedSince(elsewhereArea, false));
        // One repaint is one change.
        QVERIFY(settles(*inside, insideArea));
    }

    void aPointerMoveIntoTheAreaIsAChangeWhenItIsRecorded()
    {
        auto watch = makeWatch();
        QVERIFY(watch);
        const QRect area(300, 300, 100, 100);
        QCursor::setPos(1000, 700);
        QVERIFY(settles(*watch, area, true));
        QCursor::setPos(350, 350);
        QVERIFY(seesChange(*watch, area, true));
        QVERIFY(settles(*watch, area, true));
    }
};

QTEST_MAIN(XDamageChangeWatchTest)
#include "tst_xdamagechangewatch.moc"
