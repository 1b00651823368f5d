#include "Platform/Keys/PhysicalKeyPresses.h"

#include <QTest>

// A press is a person's only when its key went up before it, at an earlier moment: a held key repeats
// either as presses alone (detectable auto-repeat) or as a release and a press with one time stamp.
class PhysicalKeyPressesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presses_data()
    {
        // Events as "p<key>@<time>" (press), "r<key>@<time>" (release) or "forget"; `first` lists, for
        // each press in order, whether it counts as a new press.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<bool>>("first");
        QTest::newRow("strokes") << QStringList { "p22@100", "r22@180", "p22@400", "r22@470" }
                                 << QList<bool> { true, true };
        QTest::newRow("held, detectable") << QStringList { "p22@100", "p22@600", "p22@633", "p22@666", "r22@700",
            "p22@900" } << QList<bool> { true, false, false, false, true };
        QTest::newRow("held, release and press pairs") << QStringList { "p22@100", "r22@600", "p22@600", "r22@633",
            "p22@633", "r22@700", "p22@900" } << QList<bool> { true, false, false, true };
        QTest::newRow("pair whose release was seen late")
            << QStringList { "p22@100", "r22@600", "p22@600", "p22@633" } << QList<bool> { true, false, false };
        QTest::newRow("another key between") << QStringList { "p22@100", "p37@150", "p22@600", "r37@610", "p37@800" }
                                             << QList<bool> { true, true, false, true };
        QTest::newRow("same time, other key")
            << QStringList { "p22@100", "r22@200", "p37@200" } << QList<bool> { true, true };
        QTest::newRow("no time stamps") << QStringList { "p22@0", "r22@0", "p22@0" } << QList<bool> { true, true };
        QTest::newRow("release never seen, keyboard elsewhere")
            << QStringList { "p22@100", "forget", "p22@900" } << QList<bool> { true, true };
        QTest::newRow("release without press") << QStringList { "r22@50", "p22@100" } << QList<bool> { true };
        QStringList longHold { "p22@100" };
        QList<bool> longHoldFirst { true };
        for (int repeat = 0; repeat < 200; ++repeat) {
            longHold.append(QStringLiteral("p22@%1").arg(600 + repeat * 33));
            longHold.append(QStringLiteral("p37@%1").arg(601 + repeat * 33));
            longHoldFirst << false << (repeat == 0);
        }
        longHold << QStringLiteral("r22@8000") << QStringLiteral("p22@8100");
        longHoldFirst << true;
        QTest::newRow("two keys held through hundreds of repeats") << longHold << longHoldFirst;
    }

    void presses()
    {
        QFETCH(QStringList, events);
        QFETCH(QList<bool>, first);
        PhysicalKeyPresses keys;
        QList<bool> seen;
        QList<QPair<quint32, quint64>> presses;
        for (const QString &event : std::as_const(events)) {
            if (event == QLatin1String("forget")) {
                keys.forgetHeldKeys();
                continue;
            }
            const quint32 key = event.mid(1).section(QLatin1Char('@'), 0, 0).toUInt();
            const quint64 time = event.section(QLatin1Char('@'), 1).toULongLong();
            if (event.startsWith(QLatin1Char('p'))) {
                seen.append(keys.press(key, time));
                presses.append({ key, time });
                QVERIFY(keys.isHeld(key));
            } else {
                keys.release(key, time);
                QVERIFY(!keys.isHeld(key));
            }
        }
        QCOMPARE(seen, first);

        // Asked again once every event is in, as a busy program asks when it delivers them late.
        for (qsizetype i = 0; i < presses.size(); ++i) {
            const std::optional<bool> late = keys.wasFirstPress(presses[i].first, presses[i].second);
            if (presses[i].second == 0)
                QVERIFY(!late.has_value());
            else
                QCOMPARE(late, std::optional<bool>(first[i]));
        }
    }
};

QTEST_GUILESS_MAIN(PhysicalKeyPressesTest)
#include "tst_physicalkeypresses.moc"
