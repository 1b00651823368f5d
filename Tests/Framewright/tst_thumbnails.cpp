#include "Framewright/Media/Thumbnails.h"
#include "Platform/Media/MediaDecoder.h"

#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>

#include <set>

namespace {

// A decoder whose decodes wait until the test opens their gate; it records what ran, in order.
class GatedDecoder final : public MediaDecoder
{
public:
    QImage thumbnail(const QString &path, LibraryMediaKind, int maxPixelSize) override
    {
        QMutexLocker lock(&m_mutex);
        m_started.append(path);
        ++m_running;
        m_peak = std::max(m_peak, m_running);
        m_changed.wakeAll();
        while (!m_open.count(path))
            m_changed.wait(&m_mutex);
        --m_running;
        if (m_failing.count(path))
            return {};
        QImage image(maxPixelSize, maxPixelSize / 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.setText(QStringLiteral("path"), path);
        return image;
    }
    LibraryMediaInfo info(const QString &path, LibraryMediaKind) override
    {
        QMutexLocker lock(&m_mutex);
        m_infoReads.append(path);
        while (!m_open.count(path))
            m_changed.wait(&m_mutex);
        return LibraryMediaInfo { QSize(640, 480), 3.5, 1000 };
    }

    void open(const QString &path, bool fail = false)
    {
        QMutexLocker lock(&m_mutex);
        m_open.insert(path);
        if (fail)
            m_failing.insert(path);
        m_changed.wakeAll();
    }
    void openAll(const QStringList &paths)
    {
        for (const QString &path : paths)
            open(path);
    }
    void close(const QString &path)
    {
        QMutexLocker lock(&m_mutex);
        m_open.erase(path);
        m_failing.erase(path);
    }
    QStringList started()
    {
        QMutexLocker lock(&m_mutex);
        return m_started;
    }
    QStringList infoReads()
    {
        QMutexLocker lock(&m_mutex);
        return m_infoReads;
    }
    int peak()
    {
        QMutexLocker lock(&m_mutex);
        return m_peak;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::set<QString> m_open;
    std::set<QString> m_failing;
    QStringList m_started;
    QStringList m_infoReads;
    int m_running = 0;
    int m_peak = 0;
};

} // namespace

class ThumbnailsTest : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<GatedDecoder> m_decoder;
    std::unique_ptr<Thumbnails> m_thumbnails;

    QFuture<QImage> ask(const QString &path, int pixels = 256)
    {
        return m_thumbnails->image(path, LibraryMediaKind::image, pixels);
    }

private Q_SLOTS:
    void init()
    {
        m_decoder = std::make_shared<GatedDecoder>();
        m_thumbnails = std::make_unique<Thumbnails>(m_decoder);
    }
    void cleanup()
    {
        // Open every gate so that the pool can finish before the service goes.
        for (const QString &path : m_decoder->started() + m_decoder->infoReads())
            m_decoder->open(path);
        m_thumbnails.reset();
        m_decoder.reset();
    }

    void key() { QCOMPARE(Thumbnails::key("/a/b.png", 420), QString("/a/b.png#420")); }

    // Two requests for one key share one decode and get the same picture.
    void sharedWork()
    {
        QFuture<QImage> first = ask("/a.png");
        QFuture<QImage> second = ask("/a.png");
        QTRY_COMPARE(m_decoder->started(), QStringList { "/a.png" });
        QCOMPARE(m_thumbnails->slotsInUse(), 1);
        m_decoder->open("/a.png");
        QTRY_VERIFY(first.isFinished() && second.isFinished());
        QCOMPARE(first.result().size(), QSize(256, 128));
        QCOMPARE(second.result(), first.result());
        QCOMPARE(m_decoder->started().size(), 1);
        QCOMPARE(m_thumbnails->slotsInUse(), 0);
        // Another size is another key.
        QFuture<QImage> other = ask("/a.png", 512);
        QTRY_COMPARE(m_decoder->started().size(), 2);
    }

    // Four decode at once; a freed slot passes to the newest waiter.
    void fourSlotsLastInFirstOut()
    {
        QList<QFuture<QImage>> futures;
        for (int i = 1; i <= 6; ++i)
            futures << ask(QString("/%1.png").arg(i));
        QTRY_COMPARE(m_decoder->started().size(), 4);
        QCOMPARE(m_thumbnails->slotsInUse(), 4);
        QCOMPARE(m_thumbnails->waitingCount(), 2);
        // The first four start together, in whatever order the workers pick them up.
        QStringList firstFour = m_decoder->started();
        firstFour.sort();
        QCOMPARE(firstFour, QStringList({ "/1.png", "/2.png", "/3.png", "/4.png" }));

        m_decoder->open("/2.png");
        QTRY_COMPARE(m_decoder->started().size(), 5);
        QCOMPARE(m_decoder->started().last(), QString("/6.png"));
        QCOMPARE(m_thumbnails->slotsInUse(), 4);
        QCOMPARE(m_thumbnails->waitingCount(), 1);

        m_decoder->open("/1.png");
        QTRY_COMPARE(m_decoder->started().size(), 6);
        QCOMPARE(m_decoder->started().last(), QString("/5.png"));
        m_decoder->openAll({ "/3.png", "/4.png", "/5.png", "/6.png" });
        QTRY_COMPARE(m_thumbnails->slotsInUse(), 0);
        QCOMPARE(m_decoder->peak(), 4);
        for (const QFuture<QImage> &future : futures)
            QVERIFY(future.isFinished() && !future.result().isNull());
    }

    // A waiter withdrawn before its turn frees its slot at once for the next one.
    void cancelledWaiterFreesItsSlot()
    {
        for (int i = 1; i <= 4; ++i)
            ask(QString("/%1.png").arg(i));
        QFuture<QImage> older = ask("/older.png");
        QFuture<QImage> newer = ask("/newer.png");
        QTRY_COMPARE(m_decoder->started().size(), 4);
        newer.cancel();
        m_decoder->open("/1.png");
        // The newest waiter gave its turn up; the older one starts in its place.
        QTRY_COMPARE(m_decoder->started().size(), 5);
        QCOMPARE(m_decoder->started().last(), QString("/older.png"));
        QVERIFY(!m_decoder->started().contains("/newer.png"));
        QCOMPARE(m_thumbnails->waitingCount(), 0);
        QCOMPARE(m_thumbnails->slotsInUse(), 4);
        QVERIFY(newer.isCanceled());
    }

    // A cancelled requester never cancels work that others share.
    void cancellingOneListenerKeepsSharedWork()
    {
        QFuture<QImage> first = ask("/a.png");
        QFuture<QImage> second = ask("/a.png");
        QTRY_COMPARE(m_decoder->started().size(), 1);
        first.cancel();
        m_decoder->open("/a.png");
        QTRY_VERIFY(second.isFinished());
        QVERIFY(!second.result().isNull());
        QVERIFY(!m_thumbnails->cachedImage("/a.png", 256).isNull());
    }

    // A cached picture answers at once, taking no slot, even while every slot is busy.
    void cacheHitTakesNoSlot()
    {
        QFuture<QImage> warm = ask("/warm.png", 512);
        m_decoder->open("/warm.png");
        QTRY_VERIFY(warm.isFinished());
        for (int i = 1; i <= 5; ++i)
            ask(QString("/%1.png").arg(i));
        QTRY_COMPARE(m_decoder->started().size(), 5);
        QCOMPARE(m_thumbnails->slotsInUse(), 4);
        const int waiting = m_thumbnails->waitingCount();
        QFuture<QImage> hit = ask("/warm.png", 512);
        QVERIFY(hit.isFinished());
        QCOMPARE(hit.result().size(), QSize(512, 256));
        QCOMPARE(m_thumbnails->waitingCount(), waiting);
        QCOMPARE(m_decoder->started().count("/warm.png"), 1);
    }

    void aFailedFileIsNotReadAgainUntilItChanges()
    {
        // A picture that never decodes (a pipe, a device, a damaged file) is not read at every repaint.
        QTemporaryDir folder;
        const QString bad = folder.filePath(QStringLiteral("bad.png"));
        const auto write = [&bad](const QByteArray &bytes) {
            QFile file(bad);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write("not a picture"));
        m_decoder->open(bad, true);
        QFuture<QImage> first = ask(bad);
        QTRY_VERIFY(first.isFinished());
        QVERIFY(first.result().isNull());
        QVERIFY(m_thumbnails->cachedImage(bad, 256).isNull());
        // Asked again, at any size: answered at once, without a read.
        for (const int pixels : { 256, 512 }) {
            QFuture<QImage> again = ask(bad, pixels);
            QVERIFY(again.isFinished());
            QVERIFY(again.result().isNull());
        }
        QCOMPARE(m_decoder->started().count(bad), 1);

        // The file changes: it is read again.
        m_decoder->close(bad);
        m_decoder->open(bad);
        QVERIFY(write("now a picture, and longer"));
        QFuture<QImage> second = ask(bad);
        QTRY_VERIFY(second.isFinished());
        QVERIFY(!second.result().isNull());
        QCOMPARE(m_decoder->started().count(bad), 2);
    }

    void largestCachedSize()
    {
        m_decoder->open("/p.png");
        for (const int pixels : { 420, 512 }) {
            QFuture<QImage> f = ask("/p.png", pixels);
            QTRY_VERIFY(f.isFinished());
        }
        QCOMPARE(m_thumbnails->cachedImage("/p.png").width(), 512);
        QFuture<QImage> big = ask("/p.png", 1024);
        QTRY_VERIFY(big.isFinished());
        QCOMPARE(m_thumbnails->cachedImage("/p.png").width(), 1024);
        QVERIFY(m_thumbnails->cachedImage("/q.png").isNull());
        m_decoder->close("/p.png");
        QFuture<QImage> only420 = ask("/r.png", 420);
        m_decoder->open("/r.png");
        QTRY_VERIFY(only420.isFinished());
        QVERIFY(m_thumbnails->cachedImage("/r.png").isNull());
    }

    // Facts are read once per file; the record's own size and duration come first, except over facts
    // already kept for the file.
    void infoPrecedence_data()
    {
        QTest::addColumn<bool>("fileFirst");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<double>("expectedDuration");
        QTest::newRow("recorded size wins") << false << qint64(1280) << QSize(1280, 720) << 9.0;
        QTest::newRow("zero size falls back") << false << qint64(0) << QSize(640, 480) << 9.0;
        QTest::newRow("file asked first") << true << qint64(1280) << QSize(640, 480) << 3.5;
    }
    void infoPrecedence()
    {
        QFETCH(bool, fileFirst);
        QFETCH(qint64, width);
        QFETCH(QSize, expectedSize);
        QFETCH(double, expectedDuration);
        LibraryItem item(QUuid::createUuid(), LibraryMediaKind::movie, "x/m.mp4", QDateTime::currentDateTime(), width,
            width ? 720 : 0, 9.0);
        m_decoder->open("/m.mp4");
        if (fileFirst) {
            QFuture<LibraryMediaInfo> plain = m_thumbnails->info("/m.mp4", LibraryMediaKind::movie);
            QTRY_VERIFY(plain.isFinished());
        }
        QFuture<LibraryMediaInfo> merged = m_thumbnails->info(item, "/m.mp4");
        QTRY_VERIFY(merged.isFinished());
        QCOMPARE(merged.result().pixelSize, std::optional<QSize>(expectedSize));
        QCOMPARE(merged.result().duration, std::optional<double>(expectedDuration));
        QCOMPARE(merged.result().fileSize, std::optional<qint64>(1000));
        QCOMPARE(m_thumbnails->cachedInfo("/m.mp4"), std::optional<LibraryMediaInfo>(merged.result()));
        QCOMPARE(m_decoder->infoReads().size(), 1);
    }

    void infoSharedAndKept()
    {
        QFuture<LibraryMediaInfo> a = m_thumbnails->info("/g.gif", LibraryMediaKind::gif);
        QFuture<LibraryMediaInfo> b = m_thumbnails->info("/g.gif", LibraryMediaKind::gif);
        QVERIFY(!m_thumbnails->cachedInfo("/g.gif"));
        m_decoder->open("/g.gif");
        QTRY_VERIFY(a.isFinished() && b.isFinished());
        QCOMPARE(a.result(), b.result());
        QFuture<LibraryMediaInfo> c = m_thumbnails->info("/g.gif", LibraryMediaKind::gif);
        QVERIFY(c.isFinished());
        QCOMPARE(m_decoder->infoReads(), QStringList { "/g.gif" });
        // Reading facts takes no decode slot.
        QCOMPARE(m_thumbnails->slotsInUse(), 0);
    }
};

QTEST_GUILESS_MAIN(ThumbnailsTest)
#include "tst_thumbnails.moc"
