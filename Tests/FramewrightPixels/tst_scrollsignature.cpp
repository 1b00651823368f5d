/*
 * Checks how an image is reduced to a ScrollSignature: per row and column a hash of the luma
 * values, eight sub-block means, a detailed flag, and a sorted index of the detailed cells. The
 * tests draw small images with known luma and compare the results with values worked out by hand
 * or recomputed by the local fnv1a. Cells are numbered row by row, so column k of row y is y *
 * columns + k. The later tests cover lookups, parallel bands, pixel formats, failures and copies.
 */
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"
#include "FramewrightPixels/Scrolling/ScrollSignature.h"

#include <QTest>

#include <random>

namespace {

// Grey pixels have luma equal to their value, which keeps expected numbers readable.
QImage greyRows(int width, const std::vector<std::vector<int>> &rows)
{
    QImage image(width, int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            // A short row is repeated across the width, so { 0, 90 } alternates from pixel to
            // pixel. Rows may differ in length, but an empty one would mean a remainder by zero.
            const int v = rows[size_t(y)][size_t(x) % rows[size_t(y)].size()];
            image.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return image;
}

QImage noise(int width, int height, quint32 seed)
{
    // The C++ standard fixes the output of mt19937, so a seed gives the same image on every
    // platform.
    std::mt19937 rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xff000000u | (rng() & 0xffffffu));
    }
    return image;
}

// Recomputes the expected hash independently of the class. Each value must lie in 0 … 255 to stand
// for one byte, and the product is meant to wrap around at 64 bits.
quint64 fnv1a(const std::vector<int> &bytes)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (int b : bytes)
        hash = (hash ^ quint64(b)) * 0x100000001b3ull;
    return hash;
}

} // namespace

class ScrollSignatureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnCount_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("columns");
        // The count is width / 96 rounded down and held within 1 … 32. A width of 95 would give 0
        // and is raised to 1, 3071 gives 31, and 7680 would give 80 but stops at 32.
        QTest::newRow("1") << qint64(1) << qint64(1);
        QTest::newRow("95") << qint64(95) << qint64(1);
        QTest::newRow("96") << qint64(96) << qint64(1);
        QTest::newRow("191") << qint64(191) << qint64(1);
        QTest::newRow("192") << qint64(192) << qint64(2);
        QTest::newRow("3071") << qint64(3071) << qint64(31);
        QTest::newRow("3072") << qint64(3072) << qint64(32);
        QTest::newRow("7680") << qint64(7680) << qint64(32);
    }
    void columnCount()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, columns);
        QCOMPARE(ScrollSignature::columnCount(width), columns);
        // The constructor has to arrive at the same count as the static function, since callers
        // use the count to find their way in the arrays.
        QCOMPARE(ScrollSignature(noise(int(width), 2, 1)).columns(), columns);
    }

    void lumaComesFromPremultipliedRedGreenBlue()
    {
        // A 3-pixel row in one column: 8 sub-blocks over 3 pixels, bounds 0,0,0,1,1,1,2,2,3.
        QImage image(3, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(1, 0, qRgb(0, 255, 0));
        image.setPixel(2, 0, qRgba(0, 0, 255, 128)); // premultiplied blue 128
        const ScrollSignature signature(image);
        // Only sub-blocks 2, 5 and 7 contain a pixel; the empty ones report 0. Red gives 77 × 255
        // / 256 = 76, green 151 × 255 / 256 = 150 and the half-transparent blue 28 × 128 / 256 =
        // 14, each rounded down.
        const std::vector<int> expected { 0, 0, 76, 0, 0, 150, 0, 14 }; // (77R+151G+28B)>>8
        for (int j = 0; j < 8; ++j)
            QCOMPARE(int(signature.blocks()[size_t(j)]), expected[size_t(j)]);
        QCOMPARE(signature.hash(0), fnv1a({ 76, 150, 14 }));
        QVERIFY(signature.isDetailed(0));
    }

    void subBlockMeansTruncate()
    {
        // 16 pixels: two per sub-block; means of 10,13 and 200,201 truncate to 11 and 200.
        const QImage image = greyRows(16, { { 10, 13, 200, 201 } });
        const ScrollSignature signature(image);
        QCOMPARE(int(signature.blocks()[0]), 11);
        QCOMPARE(int(signature.blocks()[1]), 200);
    }

    void detailThreshold_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<bool>("detailed");
        QTest::newRow("flat") << 0 << false;
        QTest::newRow("23") << 23 << false;
        QTest::newRow("24") << 24 << true;
    }
    void detailThreshold()
    {
        QFETCH(int, span);
        QFETCH(bool, detailed);
        // Each sub-block of 12 pixels holds six of either value, so all eight means are equal.
        // Detail therefore has to come from the range of the pixels' luma, not from the means.
        const ScrollSignature signature(greyRows(96, { { 100, 100 + span } }));
        QCOMPARE(signature.isDetailed(0), detailed);
        // With one row and one column, the index holds the single cell or nothing.
        QCOMPARE(signature.index().size(), size_t(detailed ? 1 : 0));
    }

    void keysTellColumnsApart()
    {
        // Two columns with the same luma sequence: equal hashes, different keys; the same content in the
        // same column of another frame: the same key.
        const QImage image = greyRows(192, { { 0, 90 }, { 30, 60 } });
        // The pattern repeats every 2 pixels and a column is 96 wide, so both columns start at the
        // same phase. Cells 0 and 1 are the first row, 2 and 3 the second, and b holds only that
        // second row.
        const ScrollSignature a(image);
        const ScrollSignature b(image.copy(0, 1, 192, 1));
        QCOMPARE(a.columns(), qint64(2));
        QCOMPARE(a.hash(0), a.hash(1));
        QVERIFY(ScrollSignature::key(a.hash(0), 0) != ScrollSignature::key(a.hash(1), 1));
        QCOMPARE(b.hash(0), a.hash(2));
        QCOMPARE(b.rows(a.hash(2), 0, 8).size(), size_t(1));
        QVERIFY(b.rows(a.hash(2), 1, 8).size() == 1);
        QVERIFY(b.rows(a.hash(0), 0, 8).empty());
    }

    void plainCellsAreHashedButNotIndexed()
    {
        // The first row is flat and the second has the full range, so the only index entry must
        // point to row 1.
        const ScrollSignature signature(greyRows(96, { { 40 }, { 0, 255 } }));
        QVERIFY(!signature.isDetailed(0));
        QCOMPARE(signature.hash(0), fnv1a(std::vector<int>(96, 40)));
        QCOMPARE(signature.index().size(), size_t(1));
        QCOMPARE(signature.index()[0].row, 1);
    }

    void narrowFrameHasEmptySubBlocks()
    {
        const ScrollSignature signature(greyRows(5, { { 10, 20, 30, 40, 50 } }));
        // Bounds 0,0,1,1,2,3,3,4,5: sub-blocks 0, 2 and 5 are empty.
        const std::vector<int> expected { 0, 10, 0, 20, 30, 0, 40, 50 };
        for (int j = 0; j < 8; ++j)
            QCOMPARE(int(signature.blocks()[size_t(j)]), expected[size_t(j)]);
        QCOMPARE(signature.hash(0), fnv1a({ 10, 20, 30, 40, 50 }));
    }

    void rowLookupLimit_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("found");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("8") << 8 << 8;
        QTest::newRow("9") << 9 << 0;
    }
    void rowLookupLimit()
    {
        QFETCH(int, repeats);
        QFETCH(int, found);
        std::vector<std::vector<int>> rows;
        // The repeated content goes to even rows, so match number i must be found at row 2 × i.
        // The other rows are all different but detailed too, so they are in the index as well.
        for (int i = 0; i < 20; ++i)
            rows.push_back(
                i % 2 == 0 && i / 2 < repeats ? std::vector<int> { 0, 200 } : std::vector<int> { i, i + 100 });
        const QImage image = greyRows(96, rows);
        const ScrollSignature signature(image);
        const auto entries = signature.rows(signature.hash(0), 0, 8);
        // Nine repeats exceed the limit of 8 and give an empty result, not the first eight: a
        // content this common is no help in finding a shift.
        QCOMPARE(int(entries.size()), found);
        for (size_t i = 0; i < entries.size(); ++i)
            QCOMPARE(entries[i].row, qint32(2 * i)); // ascending rows
        QVERIFY(signature.rows(0x1234, 0, 8).empty());
    }

    void indexIsSortedByKey()
    {
        const ScrollSignature signature(noise(400, 300, 7));
        const auto index = signature.index();
        // 400 pixels make 4 columns, and in noise every cell is detailed, so none of the 1200 is
        // missing from the index.
        QCOMPARE(index.size(), size_t(300 * 4));
        // Equal keys must be ordered by row, which is what lets a lookup return its rows in
        // ascending order.
        for (size_t i = 1; i < index.size(); ++i)
            QVERIFY(index[i - 1].key < index[i].key
                || (index[i - 1].key == index[i].key && index[i - 1].row < index[i].row));
    }

    void bandsAgreeWithSingleRows()
    {
        // The band pass runs in parallel in 64-row bands; every row must come out as if read alone.
        const QImage image = noise(300, 200, 3);
        const ScrollSignature whole(image);
        // These rows lie on both sides of the seams at 64 and 128, plus the first row and the
        // last, which falls in a short band of 8 rows.
        for (int y : { 0, 63, 64, 127, 128, 199 }) {
            const ScrollSignature row(image.copy(0, y, 300, 1));
            for (int k = 0; k < 3; ++k) {
                QCOMPARE(whole.hash(y * 3 + k), row.hash(k));
                QCOMPARE(whole.isDetailed(y * 3 + k), row.isDetailed(k));
                for (int j = 0; j < 8; ++j)
                    QCOMPARE(whole.blocksOf(y * 3 + k)[j], row.blocksOf(k)[j]);
            }
        }
    }

    void otherPixelFormatsAreConverted()
    {
        QImage grey(96, 1, QImage::Format_Grayscale8);
        for (int x = 0; x < 96; ++x)
            grey.scanLine(0)[x] = uchar(x * 2);
        QImage rgb = grey.convertToFormat(QImage::Format_RGB32);
        QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
        QCOMPARE(ScrollSignature(grey).hash(0), ScrollSignature(rgb).hash(0));
        // The palette image is compared with its own RGB32 version rather than with rgb, because
        // the conversion to a palette may itself change colours.
        QCOMPARE(
            ScrollSignature(indexed).hash(0), ScrollSignature(indexed.convertToFormat(QImage::Format_RGB32)).hash(0));
        QCOMPARE(ScrollSignature(rgb.convertToFormat(QImage::Format_RGB888)).hash(0), ScrollSignature(rgb).hash(0));
    }

    void emptyImageIsUnreadable()
    {
        try {
            // Braces are needed here: with parentheses this line would declare a function, and
            // nothing would be constructed or thrown.
            ScrollSignature signature { QImage() };
            QFAIL("an empty image was read");
        } catch (const ScrollMatcherException &error) {
            QCOMPARE(error.error(), ScrollMatcherError::unreadableImage);
            QCOMPARE(
                error.localizedDescription(), QStringLiteral("Lumatrope could not read one of the captured frames."));
        }
    }

    void cancellationStopsTheBuild()
    {
        QVERIFY_THROWS_EXCEPTION(
            ScrollCancelled, ScrollSignature(noise(96, 10, 1), ScrollCancellation([] { return true; })));
    }

    void copiesShareTheirArrays()
    {
        // A copy must point to the same data as its source, so passing signatures around by value
        // doesn't duplicate the arrays.
        const ScrollSignature a(noise(200, 50, 2));
        const ScrollSignature b = a;
        QCOMPARE(a.hashes().data(), b.hashes().data());
    }
};

QTEST_GUILESS_MAIN(ScrollSignatureTest)
#include "tst_scrollsignature.moc"
