/*
 * Pins down the geometry rules of InkShape and the life of marks in LiveInk, from adding and
 * holding to fading, undoing, clearing and picking. The helpers at the top build shapes with a
 * fixed colour, so that a test names only the values it is about. Table tests split into a _data
 * slot that fills rows and a slot of the same name that Qt Test runs once per row. Times are
 * passed in as plain numbers, so no test waits on a clock. Within a test the order of calls
 * matters, because expire, undo, drop and clear change the list that later lines check.
 */
#include "FramewrightCore/Ink/LiveInk.h"

#include <QTest>

using Mark = LiveInk::Mark;
using Undone = LiveInk::Undone;

namespace {

// The size feeds the hit tolerance, so it stays medium unless given; only the isHit rows for large
// and small pens pass another.
InkShape shape(const InkShape::Kind &kind, InkSize size = InkSize::medium)
{
    return InkShape(kind, ClickColor::red, size);
}

// The outer braces fill the Pen and the inner ones its list of points. Two points are the least
// that isEmpty() accepts as a pen stroke.
InkShape pen(const QPointF &from, const QPointF &to)
{
    return shape(InkShape::Pen { { from, to } });
}

InkShape step(qint64 number)
{
    return shape(InkShape::Step { number, QPointF(10, 10) });
}

InkShape redaction(const QRectF &rect)
{
    return shape(InkShape::Redaction { rect, InkRedaction::blur });
}

// Texts and steps occupy a fixed box in these tests.
QRectF drawnBox(const Mark &)
{
    // Spans x 10 to 110 and y 10 to 30 for whichever mark is asked about. isHit() passes an
    // identical rectangle by hand, so the two have to change together, along with the text rows of
    // both tables.
    return QRectF(10, 10, 100, 20);
}

// Keeps the list order, so a test can check the drawing order without spelling out shapes and
// times that a drop has changed.
QList<qint64> idsOf(const QList<Mark> &marks)
{
    QList<qint64> ids;
    for (const Mark &mark : marks)
        ids.append(mark.id);
    return ids;
}

} // namespace

// Qt Test finds the tests through the meta-object, so they must stay private slots of a Q_OBJECT
// class.
class LiveInkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows sit on either side of each limit. A pen goes by its number of points, not its length,
    // so two equal points are enough. An arrow needs a length of at least 4, and a box needs both
    // sides to reach 4: 3.9 by 10 is still empty.
    void isEmpty_data()
    {
        QTest::addColumn<InkShape>("shape");
        QTest::addColumn<bool>("empty");
        QTest::newRow("pen of one point") << shape(InkShape::Pen { { QPointF(1, 1) } }) << true;
        QTest::newRow("pen of two points") << shape(InkShape::Pen { { QPointF(1, 1), QPointF(1, 1) } }) << false;
        QTest::newRow("marker of no points") << shape(InkShape::Marker {}) << true;
        QTest::newRow("arrow of 3.9") << shape(InkShape::Arrow { QPointF(0, 0), QPointF(3.9, 0) }) << true;
        QTest::newRow("arrow of 4") << shape(InkShape::Arrow { QPointF(0, 0), QPointF(0, -4) }) << false;
        QTest::newRow("rectangle 3.9 wide") << shape(InkShape::Rectangle { QRectF(0, 0, 3.9, 10) }) << true;
        QTest::newRow("rectangle 4 by 4") << shape(InkShape::Rectangle { QRectF(0, 0, 4, 4) }) << false;
        // A drag to the left leaves a width of -10. The size has to be judged without its sign, or
        // this ellipse would count as empty.
        QTest::newRow("ellipse dragged leftward") << shape(InkShape::Ellipse { QRectF(0, 0, -10, 10) }) << false;
        QTest::newRow("ellipse 3 high") << shape(InkShape::Ellipse { QRectF(0, 0, 10, 3) }) << true;
        QTest::newRow("redaction 3 high") << redaction(QRectF(0, 0, 10, 3)) << true;
        QTest::newRow("text of blanks and line breaks")
            << shape(InkShape::Text { QStringLiteral(" \n\t \r\n"), QPointF() }) << true;
        QTest::newRow("text with a letter") << shape(InkShape::Text { QStringLiteral(" a "), QPointF() }) << false;
        QTest::newRow("step") << step(1) << false;
    }

    void isEmpty()
    {
        QFETCH(InkShape, shape);
        QFETCH(bool, empty);
        QCOMPARE(shape.isEmpty(), empty);
    }

    void movedShiftsGeometryOnly_data()
    {
        QTest::addColumn<InkShape>("shape");
        QTest::addColumn<InkShape>("moved");
        // d is repeated as the literal (10, -3) in movedShiftsGeometryOnly(), so both must change
        // together. It takes a to (11, -1) and b to (15, 3).
        const QPointF a(1, 2), b(5, 6), d(10, -3);
        QTest::newRow("pen") << shape(InkShape::Pen { { a, b } }) << shape(InkShape::Pen { { a + d, b + d } });
        QTest::newRow("marker") << shape(InkShape::Marker { { a, b } }) << shape(InkShape::Marker { { a + d, b + d } });
        QTest::newRow("arrow") << shape(InkShape::Arrow { a, b }) << shape(InkShape::Arrow { a + d, b + d });
        QTest::newRow("rectangle") << shape(InkShape::Rectangle { QRectF(a, b) })
                                   << shape(InkShape::Rectangle { QRectF(a + d, b + d) });
        QTest::newRow("ellipse") << shape(InkShape::Ellipse { QRectF(a, b) })
                                 << shape(InkShape::Ellipse { QRectF(a + d, b + d) });
        // What is not geometry has to come through a move untouched: the text here, the step
        // number 4 and the redaction style below.
        QTest::newRow("text") << shape(InkShape::Text { QStringLiteral("Hi"), a })
                              << shape(InkShape::Text { QStringLiteral("Hi"), a + d });
        QTest::newRow("step") << shape(InkShape::Step { 4, a }) << shape(InkShape::Step { 4, a + d });
        QTest::newRow("redaction") << shape(InkShape::Redaction { QRectF(a, b), InkRedaction::pixelate })
                                   << shape(InkShape::Redaction { QRectF(a + d, b + d), InkRedaction::pixelate });
    }

    void movedShiftsGeometryOnly()
    {
        QFETCH(InkShape, shape);
        QFETCH(InkShape, moved);
        QCOMPARE(shape.moved(QPointF(10, -3)), moved);
        QCOMPARE(shape.moved(QPointF(10, -3)).moved(QPointF(-10, 3)), shape);
    }

    void isHit_data()
    {
        QTest::addColumn<InkShape>("shape");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        // Medium size: pen, arrow and box tolerance 5 / 2 + 6 = 8.5; marker 24 / 2 + 6 = 18.
        const InkShape line = pen(QPointF(0, 0), QPointF(100, 0));
        QTest::newRow("pen within tolerance") << line << QPointF(50, 8.5) << true;
        QTest::newRow("pen beyond tolerance") << line << QPointF(50, 8.6) << false;
        // A medium pen reaches 8.5, so it would miss at 10 and still hit at 7.6. This row and the
        // next therefore fail if the size is ignored.
        QTest::newRow("large pen: tolerance 10")
            << shape(InkShape::Pen { { QPointF(0, 0), QPointF(100, 0) } }, InkSize::large) << QPointF(50, 10) << true;
        QTest::newRow("small pen: tolerance 7.5")
            << shape(InkShape::Pen { { QPointF(0, 0), QPointF(100, 0) } }, InkSize::small) << QPointF(50, 7.6) << false;
        const InkShape marker = shape(InkShape::Marker { { QPointF(0, 0), QPointF(100, 0) } });
        QTest::newRow("marker within its width") << marker << QPointF(50, 18) << true;
        // This point lies inside the drawn box handed to isHit(), so the miss also shows that the
        // box plays no part for a marker.
        QTest::newRow("marker beyond its width") << marker << QPointF(50, 18.1) << false;
        const InkShape arrow = shape(InkShape::Arrow { QPointF(0, 0), QPointF(100, 0) });
        QTest::newRow("arrow past the head") << arrow << QPointF(108.5, 0) << true;
        QTest::newRow("arrow too far past the head") << arrow << QPointF(108.6, 0) << false;
        const InkShape box = shape(InkShape::Rectangle { QRectF(0, 0, 100, 50) });
        QTest::newRow("rectangle anywhere inside") << box << QPointF(50, 25) << true;
        // Growing by 8.5 gives a box from -8.5 to 108.5 in x. The near edge belongs to it and the
        // far edge does not, hence a hit at -8.5, a miss at 108.5 and a hit at 108.4.
        QTest::newRow("rectangle near edge grown") << box << QPointF(-8.5, -8.5) << true;
        QTest::newRow("rectangle grown far edge is outside") << box << QPointF(108.5, 0) << false;
        QTest::newRow("rectangle just inside the grown far edge") << box << QPointF(108.4, 0) << true;
        const InkShape ellipse = shape(InkShape::Ellipse { QRectF(0, 0, 100, 50) });
        QTest::newRow("ellipse centre") << ellipse << QPointF(50, 25) << true;
        // The grown half axes are 58.5 and 33.5 around (50, 25). The rim itself counts as a hit,
        // unlike the far edge of a rectangle.
        QTest::newRow("ellipse on the grown rim") << ellipse << QPointF(108.5, 25) << true;
        QTest::newRow("ellipse outside the rim") << ellipse << QPointF(108.6, 25) << false;
        // The corner is 50 and 25 away from the centre, and (50 / 58.5)² + (25 / 33.5)² is about
        // 1.29. That is above 1, so it misses even the grown ellipse.
        QTest::newRow("ellipse corner of its box") << ellipse << QPointF(0, 0) << false;
        const InkShape text = shape(InkShape::Text { QStringLiteral("Hi"), QPointF(10, 10) });
        // Text is judged by the drawn box with a margin: 5 outside still hits, 7 outside does not.
        QTest::newRow("text 5 outside on the left") << text << QPointF(5, 15) << true;
        QTest::newRow("text 7 outside on the left") << text << QPointF(3, 15) << false;
        QTest::newRow("text 5 outside on the right") << text << QPointF(115, 15) << true;
        QTest::newRow("text 7 outside below") << text << QPointF(50, 37) << false;
        QTest::newRow("step inside its drawn disc") << step(1) << QPointF(12, 12) << true;
        QTest::newRow("step far away") << step(1) << QPointF(200, 200) << false;
        const InkShape hidden = redaction(QRectF(0, 0, 100, 50));
        QTest::newRow("redaction corner") << hidden << QPointF(0, 0) << true;
        // The far edge is excluded. The point is also inside the drawn box, so the miss shows that
        // a redaction is judged by its own rectangle alone.
        QTest::newRow("redaction far edge") << hidden << QPointF(100, 25) << false;
        QTest::newRow("redaction has no tolerance") << hidden << QPointF(-1, 0) << false;
    }

    void isHit()
    {
        QFETCH(InkShape, shape);
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        QCOMPARE(shape.isHit(point, QRectF(10, 10, 100, 20)), hit);
    }

    // Mark 2 is undone and mark 1 cleared, yet the next one gets 3. Marks are held, dropped and
    // removed by id, so with reuse a late call could reach the wrong mark.
    void identifiersAreNeverReused()
    {
        LiveInk ink(InkFadeDelay::never);
        QCOMPARE(ink.add(step(1), 0, false).id, 1);
        QCOMPARE(ink.add(step(2), 0, false).id, 2);
        QVERIFY(ink.undo());
        ink.clear();
        QCOMPARE(ink.add(step(1), 0, false).id, 3);
    }

    // Only the first row fades. Each other row differs from it in a single column, so each shows
    // one condition that is enough to keep a mark.
    void fading_data()
    {
        QTest::addColumn<InkFadeDelay>("delay");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("isRedaction");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("fades");
        QTest::newRow("ordinary mark") << InkFadeDelay::three << false << false << false << true;
        QTest::newRow("kept mark") << InkFadeDelay::three << true << false << false << false;
        QTest::newRow("redaction") << InkFadeDelay::three << false << true << false << false;
        QTest::newRow("held mark") << InkFadeDelay::three << false << false << true << false;
        QTest::newRow("never") << InkFadeDelay::never << false << false << false << false;
    }

    void fading()
    {
        QFETCH(InkFadeDelay, delay);
        QFETCH(bool, kept);
        QFETCH(bool, isRedaction);
        QFETCH(bool, held);
        QFETCH(bool, fades);
        LiveInk ink(delay);
        // Finished at 10 with a delay of 3, the mark starts to fade at 13 and has another 0.5 to
        // do so. It is still there at 13.5 and gone at 13.6.
        const Mark mark
            = ink.add(isRedaction ? redaction(QRectF(0, 0, 10, 10)) : pen(QPointF(), QPointF(9, 9)), 10, kept);
        if (held)
            ink.hold(mark.id);
        QCOMPARE(ink.expire(13.5), QList<Mark> {});
        // expire() removes the marks it returns, so the earlier time has to be tried first.
        QCOMPARE(ink.expire(13.6), fades ? QList<Mark> { mark } : QList<Mark> {});
        QCOMPARE(ink.marks().isEmpty(), fades);
        if (!held) // the fade of a held mark is the drawing layer's business
            QCOMPARE(ink.fadeStart(mark), fades ? std::optional(13.0) : std::nullopt);
    }

    void newDelayAppliesToMarksOnScreen()
    {
        LiveInk ink(InkFadeDelay::ten);
        const Mark mark = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        QCOMPARE(ink.expire(5), QList<Mark> {});
        // The fade start follows the current delay instead of being fixed when the mark is added:
        // it moves from 10 to 2, which makes the mark overdue at 5.
        ink.setFadeDelay(InkFadeDelay::two);
        QCOMPARE(ink.fadeStart(mark), 2.0);
        QCOMPARE(ink.expire(5), QList<Mark> { mark });
    }

    void expiryKeepsDrawingOrder()
    {
        LiveInk ink(InkFadeDelay::two);
        const Mark a = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        // The kept mark lies between the two that expire, so expiry has to take marks from around
        // it without disturbing the order.
        const Mark b = ink.add(pen(QPointF(), QPointF(9, 9)), 0, true);
        const Mark c = ink.add(pen(QPointF(), QPointF(9, 9)), 1, false);
        // The extra parentheses are needed because QCOMPARE is a macro, and the comma inside the
        // braces would split the argument in two.
        QCOMPARE(ink.expire(10), (QList<Mark> { a, c }));
        QCOMPARE(ink.marks(), QList<Mark> { b });
    }

    void droppingReleasesTheHoldAndRestartsTheFade()
    {
        LiveInk ink(InkFadeDelay::two);
        const Mark mark = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        ink.hold(mark.id);
        QCOMPARE(ink.expire(100), QList<Mark> {});
        // A zero offset moves nothing, but the drop still ends the hold and sets the finishing
        // time to 100. The delay of 2 and the 0.5 of fading then run anew.
        const auto dropped = ink.drop(mark.id, QPointF(), 100);
        QVERIFY(dropped);
        QCOMPARE(dropped->finishedAt, 100.0);
        QCOMPARE(ink.expire(102.5), QList<Mark> {});
        QCOMPARE(ink.expire(102.6), QList<Mark> { *dropped });
    }

    void stepNumbering()
    {
        LiveInk ink(InkFadeDelay::never);
        QCOMPARE(ink.nextStep(), 1);
        for (qint64 n = 1; n <= 3; ++n)
            ink.add(step(n), 0, false);
        QCOMPARE(ink.nextStep(), 4);
        // Undoing the highest step frees its number, so 3 is offered again.
        QCOMPARE(ink.undo()->kind, Undone::Kind::removed);
        QCOMPARE(ink.nextStep(), 3);
        // The next number follows the highest step and not the count: 7 leads to 8, and a later 5
        // leaves it there.
        ink.add(step(7), 0, false);
        QCOMPARE(ink.nextStep(), 8);
        ink.add(step(5), 0, false);
        QCOMPARE(ink.nextStep(), 8);
        ink.undo(); // step 5 is not the highest: numbering stays
        QCOMPARE(ink.nextStep(), 8);
        ink.clear();
        QCOMPARE(ink.nextStep(), 1);
    }

    void removeLeavesNumberingAndTakesUndoSteps()
    {
        LiveInk ink(InkFadeDelay::never);
        const Mark one = ink.add(step(1), 0, false);
        const Mark two = ink.add(step(2), 0, false);
        QCOMPARE(ink.remove(two.id), two);
        QCOMPARE(ink.remove(two.id), std::nullopt);
        // Removing the highest step by id does not free its number, unlike undoing it.
        QCOMPARE(ink.nextStep(), 3);
        // The undo entry of mark two went with the mark, so undo() reaches mark one directly. The
        // numbering stays at 3 even though no step is left.
        QCOMPARE(ink.undo(), (Undone { Undone::Kind::removed, one }));
        QCOMPARE(ink.nextStep(), 3);
        QCOMPARE(ink.undo(), std::nullopt);
    }

    void expiredMarksTakeTheirUndoSteps()
    {
        LiveInk ink(InkFadeDelay::three);
        const Mark older = ink.add(pen(QPointF(), QPointF(9, 9)), 0, true);
        const Mark newer = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        // If the expired mark left its undo entry behind, the next undo() would meet a mark that
        // is gone instead of removing older.
        QCOMPARE(ink.expire(3.6), QList<Mark> { newer });
        QCOMPARE(ink.undo(), (Undone { Undone::Kind::removed, older }));
    }

    void dropWithoutMovementLeavesNoUndoStep()
    {
        LiveInk ink(InkFadeDelay::never);
        const Mark a = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        const Mark b = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        // Even without movement the drop raises a to the top and sets its finishing time to 5.
        const auto dropped = ink.drop(a.id, QPointF(0, 0), 5);
        QCOMPARE(idsOf(ink.marks()), (QList<qint64> { b.id, a.id }));
        // Undo follows the order of adding, not of drawing: b goes first although a now lies above
        // it.
        QCOMPARE(ink.undo(), (Undone { Undone::Kind::removed, b }));
        QCOMPARE(ink.undo(), (Undone { Undone::Kind::removed, *dropped }));
    }

    void undoingADrag()
    {
        LiveInk ink(InkFadeDelay::never);
        const Mark a = ink.add(pen(QPointF(0, 0), QPointF(9, 9)), 0, false);
        const Mark b = ink.add(pen(QPointF(0, 0), QPointF(9, 9)), 0, false);
        ink.hold(a.id);
        const auto movedA = ink.drop(a.id, QPointF(10, 5), 1);
        QCOMPARE(movedA->shape, pen(QPointF(10, 5), QPointF(19, 14)));
        ink.drop(b.id, QPointF(-3, 0), 2);
        // Each drop raises its mark, so the order was b, a after the first and is a, b again after
        // the second.
        QCOMPARE(idsOf(ink.marks()), (QList<qint64> { a.id, b.id }));

        QCOMPARE(ink.undo(), (Undone { Undone::Kind::moved, Mark { b.id, b.shape, 2, false } }));
        // A moved mark goes back to its place and to the top; its fade is not restarted.
        QCOMPARE(ink.undo(), (Undone { Undone::Kind::moved, Mark { a.id, a.shape, 1, false } }));
        QCOMPARE(idsOf(ink.marks()), (QList<qint64> { b.id, a.id }));
        QCOMPARE(ink.undo()->kind, Undone::Kind::removed);
        QCOMPARE(ink.undo()->kind, Undone::Kind::removed);
        QCOMPARE(ink.marks(), QList<Mark> {});
    }

    void dropOfAMissingMark()
    {
        LiveInk ink(InkFadeDelay::two);
        const Mark a = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        ink.hold(99);
        QCOMPARE(ink.drop(99, QPointF(1, 1), 0), std::nullopt);
        QCOMPARE(ink.expire(10), QList<Mark> { a });
    }

    void clearingInTwoStages()
    {
        LiveInk ink(InkFadeDelay::never);
        const Mark box = ink.add(redaction(QRectF(0, 0, 50, 50)), 0, false);
        const Mark drawing = ink.add(pen(QPointF(), QPointF(9, 9)), 0, false);
        const Mark number = ink.add(step(1), 0, false);
        QCOMPARE(ink.redactions(), QList<Mark> { box });
        // The first call spares redactions and returns the rest in drawing order. Only a call that
        // finds nothing but redactions takes them.
        QCOMPARE(ink.clear(), (QList<Mark> { drawing, number }));
        QCOMPARE(ink.marks(), QList<Mark> { box });
        QCOMPARE(ink.clear(), QList<Mark> { box });
        QCOMPARE(ink.clear(), QList<Mark> {});
        // Clearing also discards the undo entries, of added redactions as well as of drawings.
        QCOMPARE(ink.undo(), std::nullopt);
    }

    void pickingUp_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("now");
        // The rows need their qint64 casts because Qt Test checks each value against the type of
        // its column, and a plain 3 is an int.
        QTest::addColumn<qint64>("picked"); // 0 for nothing
        // 1: redaction box under everything, 2: marker, 3: pen over the marker, 4: a second pen elsewhere,
        // 5: a text; delay two, all finished at 0 except the text at 10.
        QTest::newRow("pen over a marker") << QPointF(50, 100) << 1.0 << qint64(3);
        // The point is 15 from the line both marks share: beyond the pen's 8.5 but within the
        // marker's 18.
        QTest::newRow("marker where the pen is not") << QPointF(50, 115) << 1.0 << qint64(2);
        QTest::newRow("redaction where nothing else is") << QPointF(50, 180) << 1.0 << qint64(1);
        QTest::newRow("nothing") << QPointF(500, 500) << 1.0 << qint64(0);
        // Marker and pen have passed 2 + 0.5, but expire() was not called. mark() has to skip them
        // itself and so reaches the redaction, which does not fade.
        QTest::newRow("faded but not yet expired") << QPointF(50, 100) << 2.6 << qint64(1);
        QTest::newRow("just before the fade completes") << QPointF(50, 100) << 2.5 << qint64(3);
        QTest::newRow("text by its drawn box") << QPointF(5, 15) << 11.0 << qint64(5);
    }

    void pickingUp()
    {
        QFETCH(QPointF, point);
        QFETCH(double, now);
        QFETCH(qint64, picked);
        LiveInk ink(InkFadeDelay::two);
        // The order of these calls sets both the ids 1 to 5 that the rows expect and the stacking,
        // with later marks on top.
        ink.add(redaction(QRectF(0, 50, 200, 150)), 0, false);
        ink.add(shape(InkShape::Marker { { QPointF(0, 100), QPointF(100, 100) } }), 0, false);
        ink.add(pen(QPointF(0, 100), QPointF(100, 100)), 0, false);
        ink.add(pen(QPointF(300, 300), QPointF(400, 300)), 0, false);
        ink.add(shape(InkShape::Text { QStringLiteral("Note"), QPointF(10, 10) }), 10, false);
        const auto mark = ink.mark(point, now, drawnBox);
        // Ids start at 1, so 0 cannot be mistaken for a mark.
        QCOMPARE(mark ? mark->id : 0, picked);
    }

    void newestOfOverlappingMarksIsPicked()
    {
        LiveInk ink(InkFadeDelay::never);
        ink.add(pen(QPointF(0, 0), QPointF(100, 0)), 0, false);
        const Mark top = ink.add(pen(QPointF(0, 0), QPointF(100, 0)), 0, false);
        QCOMPARE(ink.mark(QPointF(50, 0), 1000, drawnBox), top);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output has to be included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(LiveInkTest)
#include "tst_liveink.moc"
