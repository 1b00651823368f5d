/*
 * Checks how windows are grouped under an owner and which window or full-screen display a point
 * selects. Windows are built from an id, a process, a title and a frame, and are listed from front
 * to back. The first tests look at ownership alone, where an untitled window may belong to a
 * titled one or to the largest of its group. The later ones build a WindowPickerLayout from
 * windows and displays and ask it for targets, which rest on those owners.
 */
#include "FramewrightCore/Layout/WindowPickerLayout.h"

#include <QTest>

namespace {

// An empty title marks the window as untitled, which is what makes it a candidate for having
// another window as its owner.
PickerWindow window(std::uint32_t id, std::int32_t process, const char *title, const QRectF &frame)
{
    return PickerWindow { id, process, QString::fromUtf8(title), frame };
}

using Owners = QHash<std::uint32_t, std::uint32_t>;

} // namespace

class WindowPickerLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected hash leads from a window's id to the id of its owner. A window that owns itself
    // has no entry, so an empty hash means that each window stands alone.
    void owners_data()
    {
        QTest::addColumn<QList<PickerWindow>>("windows");
        QTest::addColumn<Owners>("owners");

        QTest::newRow("no windows") << QList<PickerWindow> {} << Owners {};
        QTest::newRow("untitled half a point apart: one group, largest owns")
            << QList { window(1, 10, "", QRectF(0, 0, 100, 100)), window(2, 10, "", QRectF(100.5, 0, 50, 50)) }
            << Owners { { 2, 1 } };
        // The first window ends at x = 100 and the second starts at 101. A gap of exactly one
        // point already separates them, while the 0.5 of the row above does not.
        QTest::newRow("untitled exactly one point apart: separate")
            << QList { window(1, 10, "", QRectF(0, 0, 100, 100)), window(2, 10, "", QRectF(101, 0, 50, 50)) }
            << Owners {};
        QTest::newRow("other processes never group")
            << QList { window(1, 10, "", QRectF(0, 0, 100, 100)), window(2, 11, "", QRectF(10, 10, 50, 50)) }
            << Owners {};
        QTest::newRow("lone palette owns itself")
            << QList { window(1, 10, "Doc", QRectF(0, 0, 500, 500)), window(2, 10, "", QRectF(600, 0, 50, 50)) }
            << Owners {};
        // Window 2 spans x 600 to 650 and window 3 begins at 650, so they form a group 100 points
        // away from the titled window. At 100 by 100 window 3 is the larger one and owns window 2.
        QTest::newRow("palettes away from titled windows: largest of the group")
            << QList { window(1, 10, "Doc", QRectF(0, 0, 500, 500)), window(2, 10, "", QRectF(600, 0, 50, 50)),
                   window(3, 10, "", QRectF(650, 0, 100, 100)) }
            << Owners { { 2, 3 } };
        QTest::newRow("equal largest members: the first in group order")
            << QList { window(1, 10, "", QRectF(0, 0, 50, 50)), window(2, 10, "", QRectF(50, 0, 50, 50)) }
            << Owners { { 2, 1 } };
        // The untitled window covers x 350 to 650 and y 390 to 430. It shares 50 by 10 points with
        // Left and 300 by 10 with Right, so Right owns it although Left is further in front.
        QTest::newRow("titled window with the largest overlap owns")
            << QList { window(1, 10, "Left", QRectF(0, 0, 400, 400)), window(2, 10, "Right", QRectF(300, 0, 400, 400)),
                   window(3, 10, "", QRectF(350, 390, 300, 40)) }
            << Owners { { 3, 2 } };
        // The gap is half a point, from 300 to 300.5, so the frames do not really intersect.
        // Ownership by a titled window allows the same slack as grouping does.
        QTest::newRow("touching within a point counts as overlap")
            << QList { window(1, 10, "Doc", QRectF(0, 0, 400, 300)), window(2, 10, "", QRectF(0, 300.5, 400, 30)) }
            << Owners { { 2, 1 } };
        QTest::newRow("equal overlap: the frontmost titled window")
            << QList { window(1, 10, "Front", QRectF(0, 0, 100, 100)), window(2, 10, "Back", QRectF(0, 0, 100, 100)),
                   window(3, 10, "", QRectF(10, 10, 10, 10)) }
            << Owners { { 3, 1 } };
        // The titled window encloses both others but belongs to process 11. Windows 2 and 3 are
        // left to group by themselves, and the larger one owns.
        QTest::newRow("titled window of another process does not own")
            << QList { window(1, 11, "Other", QRectF(0, 0, 100, 100)), window(2, 10, "", QRectF(10, 10, 10, 10)),
                   window(3, 10, "", QRectF(15, 15, 5, 5)) }
            << Owners { { 3, 2 } };
        // Windows 1 and 2 are 90 points apart and start as separate groups. Window 3 runs from x =
        // 5 to 105 and touches both, so the groups have to merge; being the largest, it owns the
        // other two.
        QTest::newRow("a later window joins two groups") << QList { window(1, 10, "", QRectF(0, 0, 10, 10)),
            window(2, 10, "", QRectF(100, 0, 10, 10)), window(3, 10, "", QRectF(5, 0, 100, 10)) }
                                                         << Owners { { 1, 3 }, { 2, 3 } };
        QTest::newRow("windows without an application group as process 0")
            << QList { window(1, 0, "", QRectF(0, 0, 10, 10)), window(2, 0, "", QRectF(5, 5, 10, 10)) }
            << Owners { { 2, 1 } };
    }

    void owners()
    {
        QFETCH(QList<PickerWindow>, windows);
        QFETCH(Owners, owners);
        // Compares the whole hash, so an owner too many fails as much as one that is missing.
        QCOMPARE(WindowPickerLayout::owners(windows), owners);
    }

    // The rows use one display with id 77, which target() below sets up. A target without a
    // display id is a plain window with its own frame; one with an id carries the frame of the
    // display.
    void target_data()
    {
        QTest::addColumn<QList<PickerWindow>>("windows");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("found");
        QTest::addColumn<PickerTarget>("target");

        const QRectF screen(0, 0, 1440, 900);
        const PickerWindow note = window(6, 30, "Note", QRectF(100, 100, 200, 200));
        const PickerWindow movie = window(5, 20, "Movie", screen);
        const PickerTarget movieFullScreen { 5, 77u, screen };

        QTest::newRow("titled window in front of a full-screen one")
            << QList { note, movie } << QPointF(150, 150) << true << PickerTarget { 6, std::nullopt, note.frame };
        QTest::newRow("beside it, the full-screen window")
            << QList { note, movie } << QPointF(1000, 500) << true << movieFullScreen;
        // The note spans x 100 to 300, and 300 itself is already outside. With the next row this
        // makes the frame half-open, so a point on a shared edge belongs to one window only.
        QTest::newRow("maximum x edge is outside") << QList { note } << QPointF(300, 150) << false << PickerTarget {};
        QTest::newRow("minimum edges are inside")
            << QList { note } << QPointF(100, 100) << true << PickerTarget { 6, std::nullopt, note.frame };

        // The toolbar begins at y = 300, where the document ends, so the point (10, 310) lies on
        // the toolbar alone. The target is still the document, with the document's frame.
        const PickerWindow document = window(1, 10, "Doc", QRectF(0, 0, 400, 300));
        const PickerWindow toolbar = window(2, 10, "", QRectF(0, 300, 400, 30));
        QTest::newRow("companion selects its owner") << QList { toolbar, document } << QPointF(10, 310) << true
                                                     << PickerTarget { 1, std::nullopt, document.frame };

        // The video leaves a strip uncovered, which its untitled companion fills.
        const PickerWindow video = window(5, 20, "Video", QRectF(0, 22, 1440, 878));
        const PickerWindow strip = window(8, 20, "", QRectF(0, 0, 1440, 22));
        QTest::newRow("full screen with a companion, on the companion")
            << QList { strip, video } << QPointF(10, 10) << true << PickerTarget { 5, 77u, screen };
        QTest::newRow("full screen with a companion, on the window")
            << QList { strip, video } << QPointF(10, 500) << true << PickerTarget { 5, 77u, screen };

        // The two windows fill the display together, but the titled one covers 400 of 900 points
        // of height, about 44 percent. That is too little for full screen, so the target keeps the
        // window's own frame.
        const PickerWindow half = window(5, 20, "Half", QRectF(0, 0, 1440, 400));
        const PickerWindow rest = window(8, 20, "", QRectF(0, 400, 1440, 500));
        QTest::newRow("less than half by itself: not full screen")
            << QList { rest, half } << QPointF(10, 500) << true << PickerTarget { 5, std::nullopt, half.frame };

        // The window begins at y = 0.5 and the point is at 0.25, so no frame contains it. A gap of
        // half a point still counts as full screen, and the display's target answers instead.
        const PickerWindow nearlyFull = window(5, 20, "Nearly", QRectF(0, 0.5, 1440, 899.5));
        QTest::newRow("no window under the point: the full-screen target")
            << QList { nearlyFull } << QPointF(10, 0.25) << true << PickerTarget { 5, 77u, screen };
        QTest::newRow("no window and no full-screen target")
            << QList { note } << QPointF(1000, 500) << false << PickerTarget {};
        QTest::newRow("no windows") << QList<PickerWindow> {} << QPointF(10, 10) << false << PickerTarget {};
    }

    void target()
    {
        QFETCH(QList<PickerWindow>, windows);
        QFETCH(QPointF, point);
        QFETCH(bool, found);
        QFETCH(PickerTarget, target);
        // The display's id and frame have to agree with the 77 and the screen rectangle used in
        // the rows.
        const WindowPickerLayout layout(windows, { PickerDisplay { 77, QRectF(0, 0, 1440, 900) } });
        const auto result = layout.target(point);
        QCOMPARE(result.has_value(), found);
        // Rows that find nothing carry a default target only to fill the column; it is not
        // compared.
        if (found)
            QCOMPARE(*result, target);
    }

    // The full-screen targets follow the order of the windows and not of the displays: Right is
    // listed first, so display 2 comes before display 1.
    void fullScreenTargetsInTheOrderFound()
    {
        const QList<PickerDisplay> displays { PickerDisplay { 1, QRectF(0, 0, 1000, 800) },
            PickerDisplay { 2, QRectF(1000, 0, 1000, 800) } };
        const QList<PickerWindow> windows { window(10, 1, "Right", QRectF(1000, 0, 1000, 800)),
            window(11, 2, "Left", QRectF(0, 0, 1000, 800)), window(12, 3, "Small", QRectF(10, 10, 10, 10)) };
        const WindowPickerLayout layout(windows, displays);
        QCOMPARE(layout.fullScreen(),
            (QList<PickerTarget> { { 10, 2u, displays.at(1).frame }, { 11, 1u, displays.at(0).frame } }));
        // Full-screen windows and plain ones share this map, which is keyed by window id. The
        // small window is in it without a display id and with its own frame.
        QCOMPARE(layout.targets().size(), 3);
        QCOMPARE(layout.targets().value(12), (PickerTarget { 12, std::nullopt, QRectF(10, 10, 10, 10) }));
    }

    void windowSpanningTwoDisplaysTakesTheFirstItFills()
    {
        const QList<PickerDisplay> displays { PickerDisplay { 1, QRectF(0, 0, 1000, 800) },
            PickerDisplay { 2, QRectF(1000, 0, 1000, 800) } };
        // The window is 2000 points wide and fills both displays, but it yields a single target,
        // on the first display in the list. The point at x = 1500 lies on the second display and
        // still selects the first.
        const WindowPickerLayout layout({ window(10, 1, "Wide", QRectF(0, 0, 2000, 800)) }, displays);
        QCOMPARE(layout.fullScreen(), (QList<PickerTarget> { { 10, 1u, displays.at(0).frame } }));
        // A click anywhere on the window selects that first display.
        QCOMPARE(layout.target(QPointF(1500, 400)), (PickerTarget { 10, 1u, displays.at(0).frame }));
    }
};

QTEST_GUILESS_MAIN(WindowPickerLayoutTest)
#include "tst_windowpickerlayout.moc"
