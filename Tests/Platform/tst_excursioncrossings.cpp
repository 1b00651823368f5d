/*
 * Drives ExcursionCrossings with made-up pointer crossings. Each test announces a trip by its far
 * point and the point of return, then passes crossings one at a time to drops() and checks the
 * answers. The object remembers which windows the trip has left, so the order of the calls
 * matters.
 */
#include "Platform/Input/ExcursionCrossings.h"

#include <QTest>

// One enter or leave event, with its members in the order in which drops() takes them; root is the
// pointer position.
struct Crossing
{
    quint32 window;
    bool leaving;
    QPoint root;
};
Q_DECLARE_METATYPE(Crossing)

// The crossings a trip of the pointer to the page and back causes on our windows are dropped, and no
// others: a user who leaves or enters a window is still heard.
class ExcursionCrossingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropsTheTripsOwnCrossings_data()
    {
        // The first two points are the trip's own; the third is one pixel beside the return point,
        // so a near miss must not count as a match.
        const QPoint away(960, 540), back(40, 900), elsewhere(41, 900);
        QTest::addColumn<QList<Crossing>>("crossings");
        QTest::addColumn<QList<bool>>("dropped");
        QTest::newRow("left at the page, entered again where it was")
            << QList<Crossing> { { 7, true, away }, { 7, false, back } } << QList<bool> { true, true };
        // A match must not be used up by the first event, or the second copy of each crossing
        // would get through.
        QTest::newRow("told through both protocols") << QList<Crossing> { { 7, true, away }, { 7, true, away },
            { 7, false, back }, { 7, false, back } } << QList<bool> { true, true, true, true };
        // The entry is at the return point, but window 7 was not left by the trip, so the entry is
        // the user's own.
        QTest::newRow("the user leaves elsewhere and comes back")
            << QList<Crossing> { { 7, true, elsewhere }, { 7, false, back } } << QList<bool> { false, false };
        // Being at the return point is not enough either: window 8 was never left.
        QTest::newRow("another window entered where the pointer comes back")
            << QList<Crossing> { { 7, true, away }, { 8, false, back } } << QList<bool> { true, false };
        QTest::newRow("an entry elsewhere after the trip's leaving")
            << QList<Crossing> { { 7, true, away }, { 7, false, elsewhere } } << QList<bool> { true, false };
    }
    void dropsTheTripsOwnCrossings()
    {
        QFETCH(QList<Crossing>, crossings);
        QFETCH(QList<bool>, dropped);
        ExcursionCrossings trips;
        // The same points as away and back in the table.
        trips.trip(QPoint(960, 540), QPoint(40, 900));
        for (qsizetype i = 0; i < crossings.size(); ++i)
            QCOMPARE(trips.drops(crossings[i].window, crossings[i].leaving, crossings[i].root), dropped[i]);
    }

    void withoutATripNothingIsDropped()
    {
        ExcursionCrossings trips;
        QVERIFY(!trips.drops(7, true, QPoint(960, 540)));
        trips.trip(QPoint(960, 540), QPoint(40, 900));
        QVERIFY(trips.drops(7, true, QPoint(960, 540)));
        trips.clear();
        // Window 7 had been left during the trip, so this entry would be dropped had clear() kept
        // anything.
        QVERIFY(!trips.drops(7, false, QPoint(40, 900)));
        // A trip that goes nowhere causes no crossings.
        trips.trip(QPoint(5, 5), QPoint(5, 5));
        QVERIFY(!trips.drops(7, true, QPoint(5, 5)));
    }

    // A later trip forgets the windows the last one left.
    void aNewTripStartsAfresh()
    {
        ExcursionCrossings trips;
        trips.trip(QPoint(960, 540), QPoint(40, 900));
        QVERIFY(trips.drops(7, true, QPoint(960, 540)));
        // The points are the same as before, so only a remembered window 7 could cause the entry
        // below to be dropped.
        trips.trip(QPoint(960, 540), QPoint(40, 900));
        QVERIFY(!trips.drops(7, false, QPoint(40, 900)));
    }
};

// Nothing here needs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(ExcursionCrossingsTest)
#include "tst_excursioncrossings.moc"
