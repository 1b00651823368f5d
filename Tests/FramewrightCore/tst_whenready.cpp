/*
 * Ends promises in different ways and checks what whenReady() passes on to the continuation, how
 * often and on which thread. end() brings a promise to its close by a value, an exception or a
 * cancel, and the tests call it before or after the waiting begins. The answers come in through
 * the event loop, so the tests wait with the QTRY macros instead of checking at once.
 */
#include "FramewrightCore/Concurrency/WhenReady.h"

#include <QPromise>
#include <QTest>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Waiting for a worker's answer on the context's thread: every way a future can end reaches the
// continuation exactly once, and a context that is gone first hears nothing.
class WhenReadyTest : public QObject
{
    Q_OBJECT

    enum class Ending { value, failure, cancel };

    // Closes a promise in the given way. finish() comes last on every path, so a failed or
    // cancelled promise is finished as well. For a void promise there is no result to add, and the
    // constexpr test keeps that call from being compiled.
    template<typename T> static void end(QPromise<T> &promise, Ending ending)
    {
        promise.start();
        switch (ending) {
        case Ending::value:
            if constexpr (!std::is_void_v<T>)
                promise.addResult(T(42));
            break;
        case Ending::failure:
            promise.setException(std::make_exception_ptr(std::runtime_error("worker failed")));
            break;
        case Ending::cancel:
            promise.future().cancel();
            break;
        }
        promise.finish();
    }

private Q_SLOTS:
    void everyEndingReachesTheContinuationOnce_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("expected"); // what a value-carrying future hands on
        QTest::addColumn<bool>("endsFirst"); // the future has ended before it is waited for
        QTest::newRow("a value") << int(Ending::value) << 42 << false;
        QTest::newRow("a value, already there") << int(Ending::value) << 42 << true;
        // Failure and cancel expect 0, a default int, which cannot be confused with the 42 of a
        // real value.
        QTest::newRow("a failure gives an empty value") << int(Ending::failure) << 0 << false;
        QTest::newRow("a cancel gives an empty value") << int(Ending::cancel) << 0 << false;
        QTest::newRow("a cancel, already there") << int(Ending::cancel) << 0 << true;
    }
    void everyEndingReachesTheContinuationOnce()
    {
        QFETCH(int, ending);
        QFETCH(int, expected);
        QFETCH(bool, endsFirst);

        QObject context;
        QPromise<int> promise;
        QPromise<void> voidPromise;
        // Ending the promises here means the futures are already finished when whenReady() gets
        // them; otherwise they end after it has been called.
        if (endsFirst) {
            end(promise, Ending(ending));
            end(voidPromise, Ending(ending));
        }
        QList<int> values;
        int voidCalls = 0;
        // A failed QCOMPARE in the lambda leaves only the lambda. The value is then not recorded,
        // and the comparison of the list further down fails too.
        whenReady(promise.future(), &context, [&](int value) {
            QCOMPARE(QThread::currentThread(), context.thread());
            values << value;
        });
        whenReady(voidPromise.future(), &context, [&] { ++voidCalls; });
        if (!endsFirst) {
            end(promise, Ending(ending));
            end(voidPromise, Ending(ending));
        }
        QTRY_COMPARE_WITH_TIMEOUT(values, QList<int> { expected }, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(voidCalls, 1, 2000);
        // Nothing is called twice, and the watchers go once they have answered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(values.size(), 1);
        // Anything still attached to the context as a child would show up here. The deferred
        // deletes are sent by hand above because they would otherwise wait for a later turn of the
        // event loop.
        QCOMPARE(context.children().size(), 0);
    }

    void aWorkerAnswersOnTheContextsThread()
    {
        QObject context;
        QPromise<QString> promise;
        // An optional tells "not answered yet" apart from any handle value.
        std::optional<Qt::HANDLE> answeredOn;
        Qt::HANDLE workedOn = nullptr;
        whenReady(promise.future(), &context, [&](const QString &text) {
            QCOMPARE(text, QStringLiteral("done"));
            answeredOn = QThread::currentThreadId();
        });
        // The thread uses local variables by reference, so it has to end before this function
        // does. QThread::create leaves ownership with the caller, hence the unique_ptr.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            workedOn = QThread::currentThreadId();
            promise.start();
            promise.addResult(QStringLiteral("done"));
            promise.finish();
        }));
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(answeredOn.has_value(), 5000);
        // Waiting for the thread comes before workedOn is read, so its write to that variable is
        // complete.
        QVERIFY(worker->wait(5000));
        QCOMPARE(*answeredOn, QThread::currentThreadId());
        QVERIFY(workedOn != QThread::currentThreadId());
    }

    void aContextGoneFirstHearsNothing()
    {
        QPromise<int> promise;
        QPromise<void> voidPromise;
        int calls = 0;
        {
            // The context dies at the end of this block, while both promises are still open.
            auto context = std::make_unique<QObject>();
            whenReady(promise.future(), context.get(), [&](int) { ++calls; });
            whenReady(voidPromise.future(), context.get(), [&] { ++calls; });
        }
        // A context that stays hears of the same endings: once it has, the gone one's would have come.
        QObject staying;
        int heard = 0;
        whenReady(promise.future(), &staying, [&](int) { ++heard; });
        whenReady(voidPromise.future(), &staying, [&] { ++heard; });
        end(promise, Ending::value);
        end(voidPromise, Ending::value);
        // The two are one call for the int future and one for the void future.
        QTRY_COMPARE_WITH_TIMEOUT(heard, 2, 2000);
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(WhenReadyTest)
#include "tst_whenready.moc"
