/*
 * Feeds frames of generated pages to a ScrollCaptureSession and compares the stitched image with
 * what the page holds. The frames come from noise, BandedPage or a synthetic Scene and go through
 * ingest in scroll order; then the height, the viewport offset and the image are read back.
 * Refused, cancelled and unchanged frames must leave the stitched height as it was. The size rules
 * for the output limit and the preview are also tested on their own.
 */
#include "FramewrightPixels/Scrolling/ScrollCaptureSession.h"
#include "FramewrightPixels/Scrolling/ScrollMatchRules.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include "Support/SyntheticScrollPage.h"

#include <QColorSpace>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

using namespace SyntheticScroll;

namespace {

// The limit is in pixels, not rows, so tests write it as width times height, such as 192 * 1300
// for 1,300 rows. The 124 is the preview width that later tests expect.
ScrollCaptureSession newSession(qint64 maximumOutputPixels = 80000000)
{
    return ScrollCaptureSession(ScrollMatcher(8, maximumOutputPixels), 124);
}

// Turns a thrown ScrollMatcherException into a value that QCOMPARE can check; an empty result
// means that the work ran to its end.
std::optional<ScrollMatcherError> errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ScrollMatcherException &error) {
        return error.error();
    }
    return std::nullopt;
}

// Each pixel comes from seed, row and column, so the same seed gives the same rows again:
// noise(100, 81, 1) starts with the 80 rows of noise(100, 80, 1).
QImage noise(int width, int height, quint64 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | QRgb(mix(seed, quint64(y), quint64(x)) & 0xffffffu);
    }
    return image;
}

// What the session gives for frames without a colour space: premultiplied ARGB32 tagged sRGB.
QImage asStitched(const QImage &image)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return result;
}

// Puts the parts below each other. The list must not be empty, since the first part sets the
// width, and all parts must share that width because whole rows are copied by the part's own row
// size.
QImage stacked(const std::vector<QImage> &parts)
{
    int height = 0;
    for (const QImage &part : parts)
        height += part.height();
    QImage image(parts.front().width(), height, QImage::Format_ARGB32_Premultiplied);
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    int y = 0;
    for (const QImage &part : parts) {
        const QImage rows = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < rows.height(); ++r)
            std::memcpy(image.scanLine(y++), rows.constScanLine(r), size_t(rows.bytesPerLine()));
    }
    return image;
}

// A noise page under a fixed noise header and footer: every row is detailed and unique, so the
// bands come out exactly as tall as drawn.
struct BandedPage
{
    static constexpr int width = 192;
    static constexpr int height = 1000;
    static constexpr int header = 60;
    static constexpr int footer = 40;
    static constexpr int body = height - header - footer;
    QImage page = noise(width, 3000, 1);
    QImage top = noise(width, header, 2);
    QImage bottom = noise(width, footer, 3);

    // Shows page rows offset to offset + 899 between the fixed bands; with 3,000 page rows,
    // offsets from 0 to 2,100 stay on the page.
    QImage frame(int offset) const { return stacked({ top, page.copy(0, offset, width, body), bottom }); }
};

struct Stitched
{
    ScrollCaptureSession session = newSession();
    int lowest = 0;
    int highest = 0;
    // Frames the session threw on. Their offsets still widen lowest and highest, so this must be 0
    // before that range can be compared with the image.
    int refused = 0;
};

// Ingests one frame per offset and goes on after a refusal, so later frames meet the session as
// the refusal left it. The list must not be empty, because its first entry starts the range.
Stitched stitch(const Scene &scene, const std::vector<int> &offsets, QImage::Format format = QImage::Format_RGB32)
{
    Stitched result;
    result.lowest = result.highest = offsets.front();
    for (size_t i = 0; i < offsets.size(); ++i) {
        try {
            result.session.ingest(scene.frame(offsets[i], int(i), format));
        } catch (const ScrollMatcherException &) {
            ++result.refused;
        }
        result.lowest = std::min(result.lowest, offsets[i]);
        result.highest = std::max(result.highest, offsets[i]);
    }
    return result;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(QImage::Format)

class ScrollCaptureSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newSessionIsEmpty()
    {
        const ScrollCaptureSession session = newSession();
        QVERIFY(!session.hasFrames());
        QCOMPARE(session.width(), qint64(0));
        QCOMPARE(session.height(), qint64(0));
        QCOMPARE(errorOf([&] { session.image(); }), ScrollMatcherError::unreadableImage);
        QVERIFY(session.preview().isNull());
    }

    void firstFrameIsTheImage()
    {
        ScrollCaptureSession session = newSession();
        const QImage frame = noise(300, 200, 4);
        QVERIFY(session.ingest(frame));
        QVERIFY(session.hasFrames());
        QCOMPARE(session.width(), qint64(300));
        QCOMPARE(session.height(), qint64(200));
        QCOMPARE(session.image(), asStitched(frame));
        QCOMPARE(session.preview().size(), QSize(124, 83)); // 124 × 200 / 300 = 82.67
    }

    void piecesOwnTheirPixels()
    {
        // A frame over memory that the capture code reuses: the session must have copied what it keeps.
        const QImage original = noise(200, 120, 5);
        std::vector<uchar> buffer(size_t(original.sizeInBytes()));
        std::memcpy(buffer.data(), original.constBits(), buffer.size());
        // This QImage constructor uses the buffer in place, so clearing the buffer after the
        // ingest would turn any piece black that only shared it.
        const QImage borrowed(buffer.data(), 200, 120, original.bytesPerLine(), QImage::Format_RGB32);
        ScrollCaptureSession session = newSession();
        session.ingest(borrowed);
        std::fill(buffer.begin(), buffer.end(), uchar(0));
        QCOMPARE(session.image(), asStitched(original));
    }

    void outputLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<bool>("fits");
        // 1,600 × 50,000 is exactly 80,000,000: the limit itself still fits, and one more row does
        // not.
        QTest::newRow("1600 wide, 50,000 rows") << qint64(80000000) << qint64(1600) << qint64(50000) << true;
        QTest::newRow("1600 wide, 50,001 rows") << qint64(80000000) << qint64(1600) << qint64(50001) << false;
        QTest::newRow("10,000 wide, 8,000 rows") << qint64(80000000) << qint64(10000) << qint64(8000) << true;
        QTest::newRow("10,000 wide, 8,001 rows") << qint64(80000000) << qint64(10000) << qint64(8001) << false;
        // Only whole rows count: 3 × 333 = 999 fits into 1,000, and 3 × 334 = 1,002 does not.
        QTest::newRow("limit truncates") << qint64(1000) << qint64(3) << qint64(333) << true;
        QTest::newRow("limit truncates, one more") << qint64(1000) << qint64(3) << qint64(334) << false;
    }
    void outputLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(bool, fits);
        QCOMPARE(ScrollMatchRules::fitsOutput(limit, width, height), fits);
    }

    void firstFramePastTheLimit()
    {
        ScrollCaptureSession session = newSession(100 * 80);
        // 81 rows of 100 make 8,100 pixels against a limit of 8,000. The refusal must leave the
        // session empty, so that a fitting frame can still become the first.
        QCOMPARE(errorOf([&] { session.ingest(noise(100, 81, 1)); }), ScrollMatcherError::imageTooLarge);
        QVERIFY(!session.hasFrames());
        QVERIFY(session.ingest(noise(100, 80, 1)));
    }

    void growthPastTheLimitIsRefused()
    {
        // 192 wide with room for 1,300 rows: frames of 1,000 rows can grow by 200, then not by 200 more.
        const BandedPage p;
        ScrollCaptureSession session = newSession(192 * 1300);
        session.ingest(p.frame(0));
        session.ingest(p.frame(200));
        QCOMPARE(session.height(), qint64(1200));
        // Offset 400 would need 1,400 rows. The refusal must leave height and offset alone,
        // because the frame at 300 is then placed from offset 200 and brings the height to exactly
        // 1,300.
        QCOMPARE(errorOf([&] { session.ingest(p.frame(400)); }), ScrollMatcherError::imageTooLarge);
        QCOMPARE(session.height(), qint64(1200));
        QCOMPARE(session.viewportOffset(), qint64(200));
        QVERIFY(session.ingest(p.frame(300)));
        QCOMPARE(session.height(), qint64(1300));
    }

    void frameOfAnotherSize()
    {
        ScrollCaptureSession session = newSession();
        session.ingest(noise(200, 100, 1));
        QCOMPARE(errorOf([&] { session.ingest(noise(200, 101, 1)); }), ScrollMatcherError::noReliableOverlap);
        QCOMPARE(errorOf([&] { session.ingest(noise(201, 100, 1)); }), ScrollMatcherError::noReliableOverlap);
        QCOMPARE(session.height(), qint64(100));
    }

    void unchangedFrameChangesNothing()
    {
        const QImage page = noise(200, 600, 9);
        ScrollCaptureSession session = newSession();
        session.ingest(page.copy(0, 0, 200, 200));
        QVERIFY(session.ingest(page.copy(0, 50, 200, 200)));
        // The same offset again adds no rows and returns false. The next step is still measured
        // from 50, so going to 120 makes the height 200 + 120 = 320.
        QVERIFY(!session.ingest(page.copy(0, 50, 200, 200)));
        QCOMPARE(session.viewportOffset(), qint64(50));
        QCOMPARE(session.height(), qint64(250));
        QVERIFY(session.ingest(page.copy(0, 120, 200, 200)));
        QCOMPARE(session.viewportOffset(), qint64(120));
        QCOMPARE(session.image(), asStitched(page.copy(0, 0, 200, 320)));
    }

    void headerAndFooterAreKeptOnce()
    {
        // Frames of 1,000 rows with a 60-row header and a 40-row footer, moved by 200, then back by 100.
        const BandedPage p;
        ScrollCaptureSession session = newSession();
        session.ingest(p.frame(0));
        QVERIFY(session.ingest(p.frame(200)));
        // The bands are what stays in place between the two frames. The body grows from 900 to
        // 1,100 page rows and each band appears once: 60 + 1,100 + 40 = 1,200.
        QCOMPARE(session.fixedTop(), qint64(60));
        QCOMPARE(session.fixedBottom(), qint64(40));
        QCOMPARE(session.height(), qint64(1200));
        QCOMPARE(session.viewportOffset(), qint64(200));
        const QImage expected = stacked({ p.top, p.page.copy(0, 0, p.width, 1100), p.bottom });
        QCOMPARE(session.image(), expected);

        // Offset 100 lies inside the rows already stitched, so ingest returns false although the
        // viewport offset moves: the result tells of new rows, not of movement.
        QVERIFY(!session.ingest(p.frame(100)));
        QCOMPARE(session.viewportOffset(), qint64(100));
        QCOMPARE(session.height(), qint64(1200));
        QCOMPARE(session.image(), expected);
    }

    void barStandingStillWhileScrollingUp()
    {
        // Up by 300 twice; in the second step a 50-row bar under the header stays where it was.
        const BandedPage p;
        ScrollCaptureSession session = newSession();
        session.ingest(p.frame(600));
        session.ingest(p.frame(300));
        // The height is 60 + 1,200 page rows (300 to 1,499) + 40. Offsets count from the first
        // frame, so going up from 600 to 300 gives -300.
        QCOMPARE(session.height(), qint64(1300));
        QCOMPARE(session.viewportOffset(), qint64(-300));
        const QImage previous = p.frame(300);
        QImage withBar = p.frame(0);
        // Frame rows 60 to 109 take what the frame at 300 shows there, so page rows 0 to 49 are
        // hidden and cannot appear in the result.
        for (int y = 60; y < 110; ++y)
            std::memcpy(withBar.scanLine(y), previous.constScanLine(y), size_t(withBar.bytesPerLine()));
        QVERIFY(session.ingest(withBar));
        QCOMPARE(session.viewportOffset(), qint64(-600));
        QCOMPARE(session.height(), qint64(1600));
        // Header, the bar (page rows 300 … 349), page rows 50 … 1499, footer.
        QCOMPARE(session.image(),
            stacked({ p.top, p.page.copy(0, 300, p.width, 50), p.page.copy(0, 50, p.width, 1450), p.bottom }));
    }

    void headAndBandComeFromTheSameFrame()
    {
        // Page rows 95 … 114 and 300 … 319 repeat the same five rows in their left three columns, so
        // those rows count as standing still: the first move (offsets 100 → 300) finds a header of 75
        // rows, 15 of them page rows. Going up to offset 95 then stands 5 more rows still, which become
        // the head; the header band above it must come from that same frame, not from the first one.
        const int width = 384;
        QImage page = noise(width, 1400, 71);
        const QImage pattern = noise(288, 5, 72);
        // The frame at 100 starts five rows into the first block. Page rows 100 and 300 both hold
        // pattern row 0, and the match runs for the 15 rows up to 114, which gives 60 + 15 = 75.
        // The frame at 95 starts at the block's first row, so all 20 rows match those of the frame
        // at 300.
        for (int base : { 95, 300 }) {
            for (int i = 0; i < 20; ++i)
                std::memcpy(page.scanLine(base + i), pattern.constScanLine(i % 5), 288 * 4);
        }
        const QImage header = noise(width, 60, 73);
        const QImage footer = noise(width, 40, 74);
        const auto frame = [&](int offset) { return stacked({ header, page.copy(0, offset, width, 900), footer }); };

        ScrollCaptureSession session = newSession();
        session.ingest(frame(100));
        session.ingest(frame(300));
        QCOMPARE(session.fixedTop(), qint64(75));
        session.ingest(frame(95));
        QCOMPARE(session.viewportOffset(), qint64(-5));
        // Offsets 95 to 300 with 900 body rows cover page rows 95 to 1,199, which is 1,105 rows.
        QCOMPARE(session.image(), stacked({ header, page.copy(0, 95, width, 1105), footer }));
    }

    void synthetic_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("viewportHeight");
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("footer");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<int>("start");
        QTest::addColumn<double>("backward");
        QTest::addColumn<quint64>("seed");
        QTest::newRow("forward steps") << 320 << 240 << 0 << 0 << false << 0 << 0.0 << quint64(11);
        QTest::newRow("forward and back") << 400 << 240 << 0 << 0 << false << 0 << 0.3 << quint64(12);
        QTest::newRow("sticky header and footer") << 320 << 260 << 48 << 30 << false << 0 << 0.15 << quint64(13);
        QTest::newRow("plain footer bar") << 320 << 240 << 0 << 3 << false << 0 << 0.15 << quint64(14);
        QTest::newRow("animated area") << 360 << 240 << 40 << 0 << true << 0 << 0.15 << quint64(15);
        QTest::newRow("started mid-page") << 320 << 240 << 36 << 20 << false << 700 << 0.4 << quint64(16);
        QTest::newRow("wide frame, many columns") << 1000 << 200 << 30 << 0 << false << 0 << 0.15 << quint64(17);
    }
    void synthetic()
    {
        QFETCH(int, width);
        QFETCH(int, viewportHeight);
        QFETCH(int, header);
        QFETCH(int, footer);
        QFETCH(bool, animated);
        QFETCH(int, start);
        QFETCH(double, backward);
        QFETCH(quint64, seed);
        Viewport viewport { viewportHeight, header, footer, {} };
        const Page page(width, 1600, seed);
        if (animated)
            viewport.animated = QRect(width / 3, 500, 90, 60);
        const Scene scene(page, viewport, seed);
        // The row's seed drives the page, the scene and the scroll offsets, so a failing row can
        // be repeated exactly.
        std::mt19937_64 rng(seed);
        const std::vector<int> offsets
            = scrollOffsets(rng, start, scene.maximumOffset(), scene.body() / 2, backward, 40);
        const Stitched result = stitch(scene, offsets);
        // Checked before the content, because a refused frame could make the range wider than the
        // image. The range starts at the lowest offset reached, which need not be the start offset
        // when the scrolling goes back.
        QCOMPARE(result.refused, 0);
        QCOMPARE(scene.firstMismatch(result.session.image(), result.lowest, result.highest), -1);
    }

    void frameFormats_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("RGB32") << QImage::Format_RGB32;
        QTest::newRow("ARGB32") << QImage::Format_ARGB32;
        QTest::newRow("RGB888") << QImage::Format_RGB888;
        QTest::newRow("RGBX8888") << QImage::Format_RGBX8888;
    }
    void frameFormats()
    {
        QFETCH(QImage::Format, format);
        const Page page(300, 900, 21);
        const Scene scene(page, Viewport { 200, 30, 0, {} }, 21);
        // The step back from 140 to 100 tries each format in both directions; 0 and 330 are the
        // lowest and highest offsets that the comparison below names.
        const Stitched result = stitch(scene, { 0, 60, 140, 100, 230, 330 }, format);
        QCOMPARE(result.refused, 0);
        QCOMPARE(scene.firstMismatch(result.session.image(), 0, 330), -1);
    }

    void stepTooLargeIsRefusedNotMisplaced()
    {
        const Page page(320, 1600, 31);
        const Scene scene(page, Viewport { 240, 30, 20, {} }, 31);
        ScrollCaptureSession session = newSession();
        session.ingest(scene.frame(0, 0));
        session.ingest(scene.frame(100, 1));
        const qint64 height = session.height();
        const QImage before = session.image();
        // Past the whole body: no row in common.
        QVERIFY(errorOf([&] { session.ingest(scene.frame(100 + scene.body() + 40, 2)); }).has_value());
        QCOMPARE(session.height(), height);
        QCOMPARE(session.viewportOffset(), qint64(100));
        QCOMPARE(session.image(), before);
        // The user scrolls back into reach and goes on.
        for (int offset : { 100 + scene.body() / 2, 100 + scene.body(), 100 + scene.body() + 40 })
            session.ingest(scene.frame(offset, offset));
        QCOMPARE(scene.firstMismatch(session.image(), 0, 100 + scene.body() + 40), -1);
    }

    void cancelledIngestLeavesTheSession()
    {
        const QImage page = noise(200, 600, 41);
        ScrollCaptureSession session = newSession();
        session.ingest(page.copy(0, 0, 200, 200));
        // Answers true at the first check, so the second frame must not be added: the session
        // still shows 200 rows at offset 0.
        const ScrollCancellation cancelled([] { return true; });
        QVERIFY_THROWS_EXCEPTION(ScrollCancelled, session.ingest(page.copy(0, 80, 200, 200), cancelled));
        QCOMPARE(session.height(), qint64(200));
        QCOMPARE(session.viewportOffset(), qint64(0));
    }

    void cancellingTheComposition()
    {
        const BandedPage p;
        ScrollCaptureSession session = newSession();
        session.ingest(p.frame(0));
        session.ingest(p.frame(300));
        // Cancelled after the first piece has been drawn.
        std::atomic<int> checks { 0 };
        // The first check answers false and the second true, so the throw needs a composition that
        // checks at least twice.
        const ScrollCancellation cancelLater([&] { return ++checks > 1; });
        QVERIFY_THROWS_EXCEPTION(ScrollCancelled, session.image(cancelLater));
        QCOMPARE(session.image().height(), 1300); // nothing was changed: composing again works
    }

    void previewSize_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<qint64>("previewHeight");
        // 124 × 12,345 / 1,600 = 956.74, which rounds to 957.
        QTest::newRow("1600 × 12,345") << qint64(1600) << qint64(12345) << qint64(957);
        // 124 / 1,600 is about 0.08 and would round to 0, but the height must not fall below one
        // row.
        QTest::newRow("a single row") << qint64(1600) << qint64(1) << qint64(1);
    }
    void previewSize()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(qint64, previewHeight);
        QCOMPARE(ScrollMatchRules::previewHeight(124, width, height), previewHeight);
        QCOMPARE(ScrollMatchRules::scaledHeight(124, width, height), previewHeight);
    }

    void previewShowsTheStitchedImage()
    {
        const Page page(400, 1600, 51);
        const Scene scene(page, Viewport { 240, 40, 24, {} }, 51);
        const Stitched result = stitch(scene, { 0, 90, 200, 310, 420, 380, 500 });
        const QImage tall = result.session.image();
        const QImage preview = result.session.preview();
        QCOMPARE(preview.width(), 124);
        QCOMPARE(qint64(preview.height()), ScrollMatchRules::previewHeight(124, tall.width(), tall.height()));
        const QImage reference = tall.scaled(preview.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The two scalings need not agree pixel by pixel, so only the mean grey difference is
        // limited, to less than 8 on a scale of 0 to 255.
        double difference = 0;
        for (int y = 0; y < preview.height(); ++y) {
            for (int x = 0; x < preview.width(); ++x)
                difference += std::abs(qGray(preview.pixel(x, y)) - qGray(reference.pixel(x, y)));
        }
        QVERIFY2(difference / (preview.width() * preview.height()) < 8.0, "the preview does not show the image");
        QVERIFY(ScrollCaptureSession(ScrollMatcher(8, 80000000), 0).preview().isNull());
    }

    void copiesStitchOnOtherThreads()
    {
        const Page page(320, 2400, 61);
        const Scene scene(page, Viewport { 240, 30, 20, {} }, 61);
        std::vector<int> offsets;
        for (int offset = 0; offset <= 1800; offset += 90)
            offsets.push_back(offset);
        ScrollCaptureSession session = newSession();
        // Only offsets 0 to 360 are stitched before the session is copied; the frames from 450 to
        // 1,800 go to the forward copy alone.
        for (size_t i = 0; i < 5; ++i)
            session.ingest(scene.frame(offsets[i], int(i)));
        const QImage before = session.image();

        // Two copies go on in two workers while the original is read and composed here.
        std::vector<QImage> frames;
        for (size_t i = 5; i < offsets.size(); ++i)
            frames.push_back(scene.frame(offsets[i], int(i)));
        // Each worker changes only its own copy, and nothing it does may show in the original,
        // which this thread keeps reading.
        ScrollCaptureSession forward = session;
        ScrollCaptureSession back = session;
        std::thread a([&] {
            for (const QImage &frame : frames)
                forward.ingest(frame);
        });
        std::thread b([&] {
            // All four offsets lie within the 0 to 360 already covered, so this copy moves its
            // viewport while its image must stay the same.
            for (int offset : { 300, 200, 100, 0 })
                back.ingest(scene.frame(offset, offset));
        });
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(session.image(), before);
            QVERIFY(!session.preview().isNull());
        }
        // The copies belong to the workers until they are joined; only then may this thread read
        // them.
        a.join();
        b.join();
        QCOMPARE(session.image(), before);
        QCOMPARE(scene.firstMismatch(forward.image(), 0, 1800), -1);
        QCOMPARE(scene.firstMismatch(back.image(), 0, offsets[4]), -1);
    }
};

QTEST_MAIN(ScrollCaptureSessionTest)
#include "tst_scrollcapturesession.moc"
