#include "Framewright/Capture/SettleTracker.h"

#include <QTest>

namespace {
QImage filled(QRgb colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
} // namespace

class SettleTrackerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void states()
    {
        using S = SettleTracker::State;
        const QImage panel = filled(0xffff00ff), beneath = filled(0xff102030), halfway = filled(0xff808080);
        const SettleTracker::Timing t { 30, 150, 500 };

        // Repainted beneath, then quiet for 30 ms.
        SettleTracker repaint({ panel }, t);
        QCOMPARE(repaint.observe({ panel }, 5), S::Waiting);
        QCOMPARE(repaint.observe({ beneath }, 10), S::Waiting);
        QCOMPARE(repaint.observe({ beneath }, 35), S::Waiting);
        QCOMPARE(repaint.observe({ beneath }, 40), S::Settled);

        // A compositor fading the panel out: each step restarts the quiet time.
        SettleTracker fade({ panel }, t);
        QCOMPARE(fade.observe({ halfway }, 10), S::Waiting);
        QCOMPARE(fade.observe({ beneath }, 35), S::Waiting);
        QCOMPARE(fade.observe({ beneath }, 64), S::Waiting);
        QCOMPARE(fade.observe({ beneath }, 65), S::Settled);

        // Nothing changes: what lay beneath looked the same.
        SettleTracker same({ panel }, t);
        QCOMPARE(same.observe({ panel }, 149), S::Waiting);
        QCOMPARE(same.observe({ panel }, 150), S::Settled);

        // Every place must settle; something that never stops changing runs into the deadline.
        SettleTracker busy({ panel, panel }, t);
        for (int ms = 10; ms < 500; ms += 10)
            QCOMPARE(busy.observe({ beneath, ms % 20 ? halfway : beneath }, ms), S::Waiting);
        QCOMPARE(busy.observe({ beneath, halfway }, 500), S::TimedOut);

        // A place that cannot be read counts as changed.
        SettleTracker unreadable({ panel }, t);
        QCOMPARE(unreadable.observe({ QImage() }, 5), S::Waiting);
        QCOMPARE(unreadable.observe({ QImage() }, 40), S::Settled);
    }
};

QTEST_GUILESS_MAIN(SettleTrackerTest)
#include "tst_settletracker.moc"
