#include "Framewright/Design/MissableAlert.h"
#include "Framewright/StandIns/StandInNoticeSink.h"

#include <QTest>

namespace {

// none passes a null sink, gone a sink whose there is false; takes and refuses differ only in
// whether notTaken is called later.
enum class Daemon { none, gone, takes, refuses };

} // namespace

// Stands outside the unnamed namespace because the macro works only at global scope.
Q_DECLARE_METATYPE(Daemon)

// A failed capture is told by the desktop's notification daemon where it takes the notice, and by the
// alert in every other case, once.
class MissableAlertTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theDaemonOrTheAlertTellsItOnce_data()
    {
        QTest::addColumn<Daemon>("daemon");
        QTest::addColumn<int>("notices");
        QTest::addColumn<int>("alerts");
        QTest::newRow("no notification daemon in the session") << Daemon::none << 0 << 1;
        QTest::newRow("the daemon left the bus") << Daemon::gone << 0 << 1;
        QTest::newRow("the daemon takes it") << Daemon::takes << 1 << 0;
        // The notice was posted before the refusal came, so both counts are 1.
        QTest::newRow("the daemon refuses or does not answer") << Daemon::refuses << 1 << 1;
    }

    void theDaemonOrTheAlertTellsItOnce()
    {
        QFETCH(Daemon, daemon);
        QFETCH(int, notices);
        QFETCH(int, alerts);
        StandInNoticeSink sink;
        sink.there = daemon != Daemon::gone;
        int alerted = 0;
        MissableAlert::show(daemon == Daemon::none ? nullptr : &sink, QStringLiteral("Lumatrope couldn't finish"),
            QStringLiteral("The screen could not be read."), [&alerted] { ++alerted; });
        // The test plays the daemon's part by calling the callback that show left in the sink.
        if (daemon == Daemon::refuses) {
            QVERIFY(sink.notTaken);
            sink.notTaken();
        }
        QCOMPARE(sink.posted.size(), notices);
        QCOMPARE(alerted, alerts);
        if (!sink.posted.isEmpty()) {
            QCOMPARE(sink.posted.first().title, QStringLiteral("Lumatrope couldn't finish"));
            QCOMPARE(sink.posted.first().message, QStringLiteral("The screen could not be read."));
            // Nothing to answer: the daemon shows it and lets it go.
            QVERIFY(sink.posted.first().laterTitle.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(MissableAlertTest)
#include "tst_missablealert.moc"
