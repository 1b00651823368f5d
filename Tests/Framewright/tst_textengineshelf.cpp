#include "Framewright/Library/TextEngineShelf.h"
#include "Framewright/StandIns/StandInTextEngine.h"

#include <QTest>

#include <atomic>
#include <future>
#include <semaphore>
#include <thread>

// The shelf of on-demand text engines: an engine loaded ahead is the one the next reader gets, a reader
// that comes while it loads waits for it rather than loading another, and idle engines can be let go.
class TextEngineShelfTest : public QObject
{
    Q_OBJECT

private:
    std::atomic_int m_loads = 0;
    std::atomic_int m_alive = 0;
    std::atomic_int m_failures = 0; // the next loads that fail
    // When set, a load waits for the test's word before it finishes.
    std::atomic<std::binary_semaphore *> m_loadMayEnd = nullptr;

    TextEngineShelf::Loader loader()
    {
        return [this]() -> std::unique_ptr<TextRecognizer> {
            ++m_loads;
            const bool fails = m_failures.fetch_sub(1) > 0;
            if (std::binary_semaphore *mayEnd = m_loadMayEnd)
                mayEnd->acquire();
            if (fails)
                return nullptr;
            return std::make_unique<StandInTextEngine>(m_alive);
        };
    }

private Q_SLOTS:
    void init()
    {
        m_loads = 0;
        m_failures = 0;
        m_loadMayEnd = nullptr;
    }

    void cleanup() { QCOMPARE(m_alive.load(), 0); }

    void anEngineLoadedAheadIsLentAndComesBack()
    {
        TextEngineShelf shelf(loader());
        shelf.prepare();
        QCOMPARE(m_loads.load(), 1);
        QCOMPARE(shelf.idleCount(), 1);
        // Loaded already: preparing again loads nothing, and keeps the engine for the request to come.
        const TextEngineShelf::Clock::time_point beforeAgain = TextEngineShelf::Clock::now();
        shelf.prepare();
        QCOMPARE(m_loads.load(), 1);
        QCOMPARE(shelf.dropIdleSince(beforeAgain), 0);
        TextRecognizer *lent = nullptr;
        {
            const TextEngineShelf::Loan loan = shelf.borrow();
            lent = loan.get();
            QVERIFY(lent);
            QCOMPARE(shelf.idleCount(), 0);
        }
        QCOMPARE(shelf.idleCount(), 1);
        const TextEngineShelf::Loan again = shelf.borrow();
        QCOMPARE(again.get(), lent);
        QCOMPARE(m_loads.load(), 1);
    }

    void readersAtOnceEachHaveTheirOwn()
    {
        TextEngineShelf shelf(loader());
        const TextEngineShelf::Loan first = shelf.borrow();
        const TextEngineShelf::Loan second = shelf.borrow();
        QVERIFY(first.get() && second.get());
        QVERIFY(first.get() != second.get());
        QCOMPARE(m_loads.load(), 2);
    }

    void aReaderWaitsForTheEngineThatIsLoading()
    {
        TextEngineShelf shelf(loader());
        std::binary_semaphore loadMayEnd(0);
        m_loadMayEnd = &loadMayEnd;
        std::thread preparing([&shelf] { shelf.prepare(); });
        QTRY_COMPARE(m_loads.load(), 1);
        std::future<TextRecognizer *> borrowed = std::async(std::launch::async, [&shelf] {
            const TextEngineShelf::Loan loan = shelf.borrow();
            return loan.get();
        });
        // The reader waits, not loading an engine of its own.
        QCOMPARE(borrowed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        QCOMPARE(m_loads.load(), 1);
        loadMayEnd.release();
        preparing.join();
        QVERIFY(borrowed.get());
        QCOMPARE(m_loads.load(), 1);
        QCOMPARE(shelf.idleCount(), 1);
    }

    void aFailedLoadLeavesTheReaderWithoutAnEngine()
    {
        m_failures = 2;
        TextEngineShelf shelf(loader());
        shelf.prepare();
        QCOMPARE(shelf.idleCount(), 0);
        const TextEngineShelf::Loan loan = shelf.borrow();
        QVERIFY(!loan.get());
        QCOMPARE(m_loads.load(), 2);
    }

    void aReaderWaitingForALoadThatFailsLoadsItsOwn()
    {
        TextEngineShelf shelf(loader());
        std::binary_semaphore loadMayEnd(0);
        m_loadMayEnd = &loadMayEnd;
        m_failures = 1;
        std::thread preparing([&shelf] { shelf.prepare(); });
        QTRY_COMPARE(m_loads.load(), 1);
        std::future<bool> borrowed
            = std::async(std::launch::async, [&shelf] { return shelf.borrow().get() != nullptr; });
        QCOMPARE(borrowed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        m_loadMayEnd = nullptr;
        loadMayEnd.release();
        preparing.join();
        QVERIFY(borrowed.get());
        QCOMPARE(m_loads.load(), 2);
    }

    void idleEnginesGoButLentOnesStay()
    {
        TextEngineShelf shelf(loader());
        shelf.prepare();
        const TextEngineShelf::Clock::time_point afterFirst = TextEngineShelf::Clock::now();
        std::optional<TextEngineShelf::Loan> lent(shelf.borrow());
        shelf.prepare();
        QCOMPARE(m_alive.load(), 2);
        // Only engines idle since before the moment go: the one prepared after it stays.
        QCOMPARE(shelf.dropIdleSince(afterFirst), 0);
        QCOMPARE(shelf.dropIdleSince(TextEngineShelf::Clock::now() + std::chrono::seconds(1)), 1);
        QCOMPARE(m_alive.load(), 1);
        lent.reset();
        QCOMPARE(shelf.idleCount(), 1);
        QCOMPARE(shelf.dropIdleSince(TextEngineShelf::Clock::now() + std::chrono::seconds(1)), 1);
        QCOMPARE(m_alive.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TextEngineShelfTest)
#include "tst_textengineshelf.moc"
