#include "Framewright/Services/CaptureGate.h"

#include <QTest>

#include <functional>
#include <optional>

// The capture gate opens again on every way a session ends.
class CaptureGateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWayOutOpensTheGate()
    {
        CaptureGate gate;
        QVERIFY(!gate.busy());
        {
            const CaptureGate::Session session = gate.begin();
            QVERIFY(gate.busy());
        }
        QVERIFY(!gate.busy()); // left the scope

        CaptureGate::Session ended = gate.begin();
        ended.end();
        ended.end(); // twice changes nothing
        QVERIFY(!gate.busy());

        // Two holders: busy until both are gone; a moved session counts once.
        CaptureGate::Session first = gate.begin();
        CaptureGate::Session second = gate.begin();
        CaptureGate::Session moved = std::move(first);
        QVERIFY(!first.active());
        second.end();
        QVERIFY(gate.busy());
        moved = CaptureGate::Session(); // replaced: the old one ends
        QVERIFY(!gate.busy());

        // A callback that is dropped without running ends its shared session with it.
        std::optional<std::function<void()>> completion;
        {
            const std::shared_ptr<CaptureGate::Session> shared = gate.beginShared();
            completion = [shared] { shared->end(); };
        }
        QVERIFY(gate.busy());
        completion.reset();
        QVERIFY(!gate.busy());
    }

    void aSessionMayOutliveItsGate()
    {
        CaptureGate::Session session;
        {
            CaptureGate gate;
            session = gate.begin();
            QVERIFY(session.active());
        }
        QVERIFY(!session.active());
        session.end(); // touches nothing that is gone
    }
};

QTEST_MAIN(CaptureGateTest)
#include "tst_capturegate.moc"
