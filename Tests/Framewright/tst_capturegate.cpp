#include "Framewright/App/CaptureGate.h"
#include "Framewright/Capture/WholeTextRecognizer.h"
#include "Platform/Text/TextRecognizer.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <optional>

namespace {

// An engine that reads one line, "line", and counts the engines made.
class CountingEngine : public TextRecognizer
{
public:
    QList<RecognizedTextLine> recognizeLines(const QImage &image, int) override
    {
        return { { QStringLiteral("line"), QRect(0, 0, image.width(), image.height() / 2) } };
    }
};

} // namespace

// The capture gate opens again on every way a session ends; the text recogniser keeps one engine
// per worker thread.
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

    void oneEnginePerWorkerThread()
    {
        std::atomic_int made { 0 };
        WholeTextRecognizer recognizer(2, [&made] {
            ++made;
            return std::make_unique<CountingEngine>();
        });
        QList<QFuture<QString>> answers;
        for (int i = 0; i < 12; ++i)
            answers.append(recognizer.text(QImage(40, 20, QImage::Format_RGB32)));
        for (QFuture<QString> &answer : answers) {
            answer.waitForFinished();
            QCOMPARE(answer.result(), QStringLiteral("line"));
        }
        QVERIFY(made >= 1 && made <= 2);
        QCOMPARE(recognizer.enginesMade(), made.load());
        // A null picture reads as no text, without an engine failing on it.
        QFuture<QString> none = recognizer.text(QImage());
        none.waitForFinished();
        QVERIFY(none.result().isEmpty());
    }
};

QTEST_MAIN(CaptureGateTest)
#include "tst_capturegate.moc"
