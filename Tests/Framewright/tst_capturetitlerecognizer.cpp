/*
 * Checks CaptureTitleRecognizer with a fake engine and a fake frame reader, so that order,
 * threading, scaling, time bounds and early shutdown can be tested without real recognition; the
 * last test uses the standard environment instead. The other tests build an environment from an
 * engine delay and an answer bound, ask for lines and block on the returned future. The fakes
 * record what they saw in a shared EngineLog, which the test then reads. init() replaces the log
 * and the reader before every test, so the counts start from zero.
 */
#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Platform/Media/FirstFrameReader.h"
#include "Platform/Text/TextRecognizer.h"

#include <QFont>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// Reads one line per image: its text is the image's text key, after `delayMs`.
struct EngineLog
{
    // Guards sizes, threads and made. The atomics below are used without it, since a test polls
    // running while recognition is still under way.
    std::mutex lock;
    QList<QSize> sizes;
    QSet<Qt::HANDLE> threads;
    int made = 0;
    std::atomic<int> running { 0 };
    std::atomic<int> mostAtOnce { 0 };
    std::atomic<bool> cancelled { false };
};

// Works like a slow engine: it logs the call, waits out its delay and answers with two fixed
// lines. Cancelling shortens the wait but does not empty the answer, so a test that expects no
// lines after a cancel shows that the recognizer dropped them.
class FakeEngine : public TextRecognizer
{
public:
    FakeEngine(std::shared_ptr<EngineLog> log, int delayMs) : m_log(std::move(log)), m_delayMs(delayMs) { }
    QList<RecognizedTextLine> recognizeLines(const QImage &image, int) override
    {
        const int now = ++m_log->running;
        m_log->mostAtOnce = std::max(m_log->mostAtOnce.load(), now);
        {
            std::lock_guard guard(m_log->lock);
            m_log->sizes.append(image.size());
            m_log->threads.insert(QThread::currentThreadId());
        }
        QDeadlineTimer done(m_delayMs);
        // Sleeps in steps of 2 ms rather than once for the whole delay, so that requestCancel()
        // from another thread ends the wait early.
        while (!done.hasExpired() && !m_cancel)
            QThread::msleep(2);
        --m_log->running;
        // The keyed line is five times as tall as the small print: for an image 600 high, 60
        // against 12. It also comes first from the top, so both size and position put it ahead.
        const int h = image.height();
        return { { image.text("line"), QRect(0, h / 4, image.width() / 2, h / 10), 0.9 },
            { QStringLiteral("small print"), QRect(0, h / 2, image.width() / 2, h / 50), 0.9 } };
    }
    void requestCancel() override
    {
        // Nothing resets this flag, so a cancelled engine no longer waits in later calls either.
        m_cancel = true;
        m_log->cancelled = true;
    }

private:
    std::shared_ptr<EngineLog> m_log;
    int m_delayMs;
    std::atomic<bool> m_cancel { false };
};

class FakeFrames : public FirstFrameReader
{
public:
    // Atomic because a test changes it while the reader may be at work on another thread.
    std::atomic<int> delayMs { 0 };
    QImage firstFrame(const QString &path, int maxPixelSize) override
    {
        QThread::msleep(ulong(delayMs.load()));
        if (path.endsWith(QLatin1String(".broken")))
            return {};
        // The width follows the limit passed in: a limit of 1600 gives a frame of 1600 x 500, and
        // a limit above 2000 gives 2000 x 500. The frame size in the log therefore shows which
        // limit the recognizer asked for.
        QImage frame(std::min(2000, maxPixelSize), 500, QImage::Format_RGB32);
        frame.setText("line", QStringLiteral("frame of ") + path);
        return frame;
    }
};

// The text is not painted. It travels as image metadata under the key "line", where FakeEngine
// reads it back, so an answer can be matched to its request.
QImage keyed(const QString &text, const QSize &size = QSize(800, 600))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setText("line", text);
    return image;
}

// Blocks the test thread without running its event loop, so an answer that needed events delivered
// on that thread would never arrive here.
QStringList await(QFuture<QStringList> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace

class CaptureTitleRecognizerTest : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<EngineLog> m_log;
    std::shared_ptr<FakeFrames> m_frames;

    CaptureTitleRecognizer::Environment environment(int delayMs, int boundMs)
    {
        CaptureTitleRecognizer::Environment e;
        // The factory captures its own copy of the pointer, not the test object. An engine that
        // outlasts its test then still has a log to write to, and cannot disturb the counts of the
        // next test.
        auto log = m_log;
        e.engine = [log, delayMs] {
            std::lock_guard guard(log->lock);
            ++log->made;
            return std::make_unique<FakeEngine>(log, delayMs);
        };
        e.frames = m_frames;
        e.boundMs = boundMs;
        return e;
    }

private Q_SLOTS:
    void init()
    {
        m_log = std::make_shared<EngineLog>();
        m_frames = std::make_shared<FakeFrames>();
    }

    void linesInOrder()
    {
        CaptureTitleRecognizer recognizer(environment(0, 2000));
        QCOMPARE(await(recognizer.lines(keyed("Title"))), (QStringList { "Title", "small print" }));
        // A null image gets an empty list, not an unfinished future.
        QCOMPARE(await(recognizer.lines(QImage())), QStringList());
    }

    void oneEngineOneThreadOneAtATime()
    {
        // Eight calls of 20 ms take about 160 ms one after the other, so the bound of 5000 ms
        // cannot cut off the last of them.
        CaptureTitleRecognizer recognizer(environment(20, 5000));
        QList<QFuture<QStringList>> futures;
        for (int i = 0; i < 8; ++i)
            futures.append(recognizer.lines(keyed(QString::number(i))));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(await(futures[i]).value(0), QString::number(i));
        // One engine served all eight calls, on one thread that is not the test's own, and no two
        // calls overlapped.
        QCOMPARE(m_log->made, 1);
        QCOMPARE(m_log->threads.size(), 1);
        QVERIFY(!m_log->threads.contains(QThread::currentThreadId()));
        QCOMPARE(m_log->mostAtOnce.load(), 1);
    }

    void largeImagesAreScaledDown()
    {
        CaptureTitleRecognizer recognizer(environment(0, 2000));
        await(recognizer.lines(keyed("wide", QSize(3200, 1000))));
        await(recognizer.lines(keyed("small", QSize(1600, 900))));
        // 3200 x 1000 is halved to fit a width of 1600, which keeps its proportions. An image
        // exactly 1600 wide is already within the limit and passes unchanged.
        QCOMPARE(m_log->sizes, (QList<QSize> { QSize(1600, 500), QSize(1600, 900) }));
    }

    void boundedAnswer()
    {
        // The engine takes longer than the bound: no lines at the bound; its lines are dropped later.
        CaptureTitleRecognizer recognizer(environment(3000, 200));
        QElapsedTimer clock;
        clock.start();
        QFuture<QStringList> late = recognizer.lines(keyed("late"));
        QCOMPARE(await(late), QStringList());
        QVERIFY(clock.elapsed() < 2500); // answered at the bound, long before the engine is done
        // Waits until the engine has left its delay loop, at most about 3 s and so within the
        // macro's default of five. The results are looked at after that, to show that the late
        // lines were not added to the empty answer.
        QTRY_COMPARE(m_log->running.load(), 0);
        QCOMPARE(late.results(), QList<QStringList> { QStringList() });

        // A queued call whose bound passed before it began is answered with nothing too.
        QFuture<QStringList> a = recognizer.lines(keyed("a"));
        // The engine may stay busy with a for 3000 ms, so b's bound of 200 ms passes while b is
        // still in the queue.
        QFuture<QStringList> b = recognizer.lines(keyed("b"));
        QCOMPARE(await(b), QStringList());
        QCOMPARE(await(a), QStringList());
    }

    void answerBeforeTheBound()
    {
        CaptureTitleRecognizer recognizer(environment(100, 400));
        QFuture<QStringList> f = recognizer.lines(keyed("in time"));
        QCOMPARE(await(f).value(0), QStringLiteral("in time"));
        QCOMPARE(f.resultCount(), 1);
    }

    // Destroyed with the program, or stopped by its end before what asked is destroyed.
    void endedWhileBusy_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("destroyed") << false;
        QTest::newRow("stopped") << true;
    }
    void endedWhileBusy()
    {
        QFETCH(bool, stopped);
        // Declared outside the block below so that they outlive the recognizer and can be checked
        // after its destruction.
        QFuture<QStringList> running, queued, media, later;
        {
            // Delay and bound are both long, so the first request is still being recognized when
            // the recognizer ends.
            CaptureTitleRecognizer recognizer(environment(5000, 10000));
            running = recognizer.lines(keyed("running"));
            queued = recognizer.lines(keyed("queued"));
            m_frames->delayMs = 300;
            media = recognizer.linesInMedia(QStringLiteral("movie.mp4"));
            // The engine must have begun before the end comes; otherwise there would be nothing to
            // cancel and no engine to count below.
            QTRY_COMPARE(m_log->running.load(), 1);
            if (stopped) {
                recognizer.stop();
                // Checked without waiting: stop() has to answer the callers before it returns.
                QVERIFY(running.isFinished());
                QVERIFY(queued.isFinished());
                // Asked after its end, it answers at once, long before its bound.
                later = recognizer.lines(keyed("later"));
                QVERIFY(later.isFinished());
                QCOMPARE(later.result(), QStringList());
            }
        }
        // The running recognition was asked to stop; every caller is answered, with no lines.
        QVERIFY(m_log->cancelled.load());
        QCOMPARE(await(running), QStringList());
        QCOMPARE(await(queued), QStringList());
        QCOMPARE(await(media), QStringList());
        // Neither the queued request nor the one made after stop() led to a second engine.
        QCOMPARE(m_log->made, 1);
    }

    void media()
    {
        CaptureTitleRecognizer recognizer(environment(0, 1000));
        const QStringList lines = await(recognizer.linesInMedia(QStringLiteral("clip.GIF")));
        QCOMPARE(lines.value(0), QStringLiteral("frame of clip.GIF"));
        QCOMPARE(m_log->sizes.value(0), QSize(1600, 500)); // the reader's frame, at most 1600 wide
        // A file that yields a null frame is answered with an empty list.
        QCOMPARE(await(recognizer.linesInMedia(QStringLiteral("x.broken"))), QStringList());
        // The bound covers the decoding too.
        m_frames->delayMs = 3000;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(recognizer.linesInMedia(QStringLiteral("slow.mp4"))), QStringList());
        // The reader sleeps for 3000 ms and the bound is 1000 ms, so an answer within 2500 ms did
        // not wait for the frame.
        QVERIFY(clock.elapsed() < 2500);
    }

    void tesseractReadsRenderedText()
    {
        // Tesseract and FFmpeg, with a bound that suits a sanitised build.
        CaptureTitleRecognizer::Environment standard = CaptureTitleRecognizer::standardEnvironment();
        standard.boundMs = 60000;
        CaptureTitleRecognizer recognizer(standard);
        QImage page(1200, 700, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setPen(Qt::black);
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPixelSize(20);
        p.setFont(small);
        p.drawText(60, 80, QStringLiteral("Invoice number and order details"));
        p.drawText(60, 130, QStringLiteral("Payment due within thirty days"));
        QFont big = small;
        big.setPixelSize(56);
        p.setFont(big);
        p.drawText(60, 600, QStringLiteral("Annual Summary"));
        // Ends painting before the image is handed to the recognizer.
        p.end();
        const QStringList lines = await(recognizer.lines(page));
        // A mismatch here leaves the test, so the indexing below stays within the list. The
        // comparisons even out spacing and letter case, which recognition may vary.
        QCOMPARE(lines.size(), 3);
        // Larger text first, though it is at the bottom; then the smaller lines from the top.
        QCOMPARE(lines[0].simplified().toLower(), QStringLiteral("annual summary"));
        QCOMPARE(lines[1].simplified().toLower(), QStringLiteral("invoice number and order details"));
        QCOMPARE(lines[2].simplified().toLower(), QStringLiteral("payment due within thirty days"));
    }
};

QTEST_MAIN(CaptureTitleRecognizerTest)
#include "tst_capturetitlerecognizer.moc"
