/*
 * Tests the scroll matching rules one at a time and then the whole matcher, on frames whose right
 * answer is known in advance. Most frames are lists of numbers that signatureOf turns into a
 * ScrollSignature without drawing any pixels: equal numbers become equal cells, so a move is the
 * same number on another row. Two tests cut their frames from a noise image instead and so run the
 * pixel path as well. A positive shift means that row r of the next frame shows row r + shift of
 * the previous one. The tests share one constant matcher and no other state, so their order
 * doesn't matter.
 */
#include "FramewrightPixels/Scrolling/ScrollMatchRules.h"
#include "FramewrightPixels/Scrolling/ScrollMatcher.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include "Support/SyntheticScrollPage.h"

#include <QTest>

#include <functional>

using SyntheticScroll::mix;

namespace {

// Frames described cell by cell. A cell's content is a number: 0 is plain background (not detailed);
// any other number is a distinct detailed content whose sub-block means are random, or shaped by the
// flags below. Equal numbers give equal hashes.
constexpr quint64 calm = 1ull << 60; // means without panel detail
// Both flags sit above the bits used by the row numbers and by cellOf's column part, which starts
// at bit 40. They can be OR-ed in without making two different rows or columns look alike.
constexpr quint64 panel = 1ull << 61; // means of a panel: deviations two positions apart

// A frame in row-major order: row r, column k is content[r * columns + k]. signatureOf passes its
// arrays on in this same order.
struct Cells
{
    qint64 height;
    qint64 columns;
    std::vector<quint64> content;

    Cells(qint64 h, qint64 c, const std::function<quint64(qint64 r, qint64 k)> &at) : height(h), columns(c)
    {
        for (qint64 r = 0; r < h; ++r) {
            for (qint64 k = 0; k < c; ++k)
                content.push_back(at(r, k));
        }
    }
};

// One content per row, made distinct per column (flags kept).
quint64 cellOf(quint64 row, qint64 column)
{
    // Zero has to stay zero in every column, or plain background would turn into detailed content.
    // Row 7 becomes 7 + 1 × 2^40 in column 1 and 7 + 2 × 2^40 in column 2, so equal rows still
    // differ across columns.
    return row == 0 ? 0 : row + (quint64(column) << 40);
}

// Derives the hash, the detailed flag and the eight sub-block means from the number alone, so a
// content looks the same in whichever frame or row it appears.
ScrollSignature signatureOf(const Cells &cells)
{
    std::vector<quint64> hashes;
    std::vector<quint8> blocks;
    std::vector<bool> detailed;
    for (quint64 id : cells.content) {
        // Plain cells share one fixed hash, so they equal each other at every shift and say
        // nothing about which shift is right.
        hashes.push_back(id == 0 ? 0x5eed : mix(id));
        detailed.push_back(id != 0);
        for (int j = 0; j < 8; ++j) {
            quint8 mean = quint8(mix(id, quint64(j)) & 0xff);
            // The order of the cases matters: 0 comes first, and calm wins if a number carries
            // both flags. A calm cell has seven equal means and one of its own at the end, so no
            // two deviations lie apart. A panel cell has 10 everywhere but 60 at positions 1 and
            // 6, all raised by the same 0 to 4.
            if (id == 0)
                mean = 200;
            else if (id & calm)
                mean = quint8(j == 7 ? mix(id, 99) % 256 : mix(id, 98) % 256);
            else if (id & panel)
                mean = quint8((j == 1 || j == 6 ? 60 : 10) + int(mix(id, 97) % 5));
            blocks.push_back(mean);
        }
    }
    // The width has to fit the number of columns: 96 pixels each is the width at which
    // ScrollSignature::columnCount gives that number, up to its limit of 32.
    return ScrollSignature::fromCells(96 * cells.columns, cells.height, cells.columns, hashes, blocks, detailed);
}

// A frame of one column whose row r shows rows[r].
ScrollSignature column(const std::vector<quint64> &rows)
{
    return signatureOf(Cells(qint64(rows.size()), 1, [&](qint64 r, qint64) { return rows[size_t(r)]; }));
}

std::vector<quint64> rowsOf(qint64 count, const std::function<quint64(qint64)> &at)
{
    std::vector<quint64> rows;
    for (qint64 r = 0; r < count; ++r)
        rows.push_back(at(r));
    return rows;
}

// The first argument is the minimum overlap in rows. Tests below depend on its being 8, such as
// the shift of 192 in frames of 200 rows and the frames that are just 8 rows tall.
const ScrollMatcher matcher(8, 80000000);

// Returns nullopt when the work finishes, so a missing error fails the comparison in the test
// instead of passing unnoticed. An exception of an unrelated type isn't caught here and goes on to
// the caller.
std::optional<ScrollMatcherError> errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ScrollMatcherException &error) {
        return error.error();
    }
    return std::nullopt;
}

QImage noiseImage(int width, int height, quint64 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Each pixel depends only on the seed and its own position, so the same arguments give the
    // same page on every run, and its rows differ from each other for all practical purposes.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xff000000u | QRgb(mix(seed, quint64(y), quint64(x)) & 0xffffffu));
    }
    return image;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class ScrollMatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unchangedThreshold_data()
    {
        QTest::addColumn<qint64>("detailed");
        QTest::addColumn<qint64>("changed");
        QTest::addColumn<bool>("unchanged");
        // The rows fit a limit of 2% of the detailed cells that never falls below 2. For 150 cells
        // it is 3, so 3 pass and 4 don't; for 50 cells 2% would be 1, yet 2 still pass.
        QTest::newRow("D 150, 3 changed") << qint64(150) << qint64(3) << true;
        QTest::newRow("D 150, 4 changed") << qint64(150) << qint64(4) << false;
        QTest::newRow("D 50, 2 changed") << qint64(50) << qint64(2) << true;
        QTest::newRow("D 50, 3 changed") << qint64(50) << qint64(3) << false;
        QTest::newRow("D 100, 2 changed") << qint64(100) << qint64(2) << true;
        QTest::newRow("nothing detailed") << qint64(0) << qint64(0) << true;
    }
    void unchangedThreshold()
    {
        QFETCH(qint64, detailed);
        QFETCH(qint64, changed);
        QFETCH(bool, unchanged);
        QCOMPARE(ScrollMatchRules::countsAsUnchanged(changed, detailed), unchanged);
    }

    void acceptance_data()
    {
        QTest::addColumn<qint64>("equal");
        QTest::addColumn<qint64>("matching");
        QTest::addColumn<qint64>("compared");
        QTest::addColumn<bool>("accepted");
        // Here all 11 compared cells match, so a perfect ratio alone isn't enough. The next two
        // rows hold matching at 12 and move only the ratio: 12 / 40 is exactly 0.3 and passes, 12
        // / 41 is about 0.293 and fails.
        QTest::newRow("matching 11, equal 15") << qint64(15) << qint64(11) << qint64(11) << false;
        QTest::newRow("matching 12, ratio exactly 0.3") << qint64(0) << qint64(12) << qint64(40) << true;
        QTest::newRow("matching 12, ratio below 0.3") << qint64(0) << qint64(12) << qint64(41) << false;
        QTest::newRow("equal 16") << qint64(16) << qint64(16) << qint64(50) << true;
        QTest::newRow("nothing compared") << qint64(0) << qint64(0) << qint64(0) << false;
    }
    void acceptance()
    {
        QFETCH(qint64, equal);
        QFETCH(qint64, matching);
        QFETCH(qint64, compared);
        QFETCH(bool, accepted);
        // The fields are shift, equal, matching and compared. The shift of 7 is the same for every
        // row of data, so only the counts decide.
        QCOMPARE(ScrollMatchRules::isAccepted({ 7, equal, matching, compared }), accepted);
    }

    void strengthWeighsExactMatches()
    {
        // Both results fit matching × (matching + 2 × equal) / compared: 20 × (20 + 2 × 10) / 40 =
        // 20 here. On the next line it is 3 × 3 / 1 = 9, where the raised divisor avoids a
        // division by zero.
        QCOMPARE(ScrollMatchRules::strength({ 1, 10, 20, 40 }), 20.0 * 40.0 / 40.0);
        QCOMPARE(ScrollMatchRules::strength({ 1, 0, 3, 0 }), 9.0); // compared counts at least 1
    }

    void peaks_data()
    {
        QTest::addColumn<std::vector<int>>("votes");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<std::vector<int>>("expected"); // shifts, offset 5
        // With an offset of 5, index 5 stands for shift 0. The 12 votes at index 10 therefore come
        // back as shift 5, ahead of the 9 votes at index 1, which is shift -4.
        QTest::newRow("highest first") << std::vector<int> { 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 12 } << qint64(1)
                                       << std::vector<int> { 5, -4 };
        // The peak at index 5 removes 19 and 18 beside it although they outvote 17. Index 9 is
        // four away, just outside the suppressed range, and survives as shift 4.
        QTest::newRow("neighbours within 3 suppressed")
            << std::vector<int> { 0, 0, 0, 0, 0, 20, 19, 18, 0, 17, 0 } << qint64(1) << std::vector<int> { 0, 4 };
        QTest::newRow("ties keep index order")
            << std::vector<int> { 0, 0, 5, 0, 0, 0, 0, 0, 5, 0, 0 } << qint64(1) << std::vector<int> { -3, 3 };
        QTest::newRow("below minimum dropped")
            << std::vector<int> { 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8 } << qint64(8) << std::vector<int> { 5 };
        // Seven separate peaks, four indexes apart. The one left out is the weakest, the single
        // vote at index 0, which would be shift -5.
        QTest::newRow("at most six") << std::vector<int> { 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0,
            6, 0, 0, 0, 7 } << qint64(1)
                                     << std::vector<int> { 19, 15, 11, 7, 3, -1 };
    }
    void peaks()
    {
        QFETCH(std::vector<int>, votes);
        QFETCH(qint64, minimum);
        QFETCH(std::vector<int>, expected);
        const std::vector<qint32> v(votes.begin(), votes.end());
        const std::vector<qint64> got = ScrollMatchRules::peaks(v, 5, minimum);
        QCOMPARE(std::vector<int>(got.begin(), got.end()), expected);
    }

    void panelDetail_data()
    {
        QTest::addColumn<std::vector<int>>("means");
        QTest::addColumn<qint64>("column");
        QTest::addColumn<bool>("panel");
        QTest::newRow("flat") << std::vector<int> { 10, 10, 10, 10, 10, 10, 10, 10 } << qint64(1) << false;
        // One deviating stretch isn't enough: positions 1 and 6 count as a panel, while the
        // neighbours 1 and 2 in the next row could be a single edge.
        QTest::newRow("middle, positions 1 and 6")
            << std::vector<int> { 10, 50, 10, 10, 10, 10, 50, 10 } << qint64(1) << true;
        QTest::newRow("middle, positions 1 and 2")
            << std::vector<int> { 10, 50, 50, 10, 10, 10, 10, 10 } << qint64(1) << false;
        // At the frame's edge the threshold grows with the contrast: (200 - 10) / 4 gives 47 after
        // truncation. 60 lies 50 above the common level of 10 and counts; 40 in the next row lies
        // only 30 above it and doesn't, which leaves position 1 alone.
        QTest::newRow("first column, t 47, 1 and 6")
            << std::vector<int> { 10, 200, 10, 10, 10, 10, 60, 10 } << qint64(0) << true;
        QTest::newRow("first column, t 47, 1 only")
            << std::vector<int> { 10, 200, 10, 10, 10, 10, 40, 10 } << qint64(0) << false;
        QTest::newRow("last column follows contrast")
            << std::vector<int> { 10, 200, 10, 10, 10, 10, 40, 10 } << qint64(3) << false;
        // The same means that fail in columns 0 and 3 pass here, because a middle column doesn't
        // raise its threshold with the contrast and a deviation of 30 is enough.
        QTest::newRow("middle column, fixed threshold")
            << std::vector<int> { 10, 200, 10, 10, 10, 10, 40, 10 } << qint64(2) << true;
        // A quarter of the contrast would be only (14 - 10) / 4 = 1, so the lower limit of 3
        // applies; the deviations of 4 still exceed it.
        QTest::newRow("edge, low contrast keeps 3")
            << std::vector<int> { 10, 14, 10, 10, 10, 10, 14, 10 } << qint64(0) << true;
    }
    void panelDetail()
    {
        QFETCH(std::vector<int>, means);
        QFETCH(qint64, column);
        QFETCH(bool, panel);
        const std::vector<quint8> m(means.begin(), means.end());
        // The 4 is the number of columns, which makes columns 0 and 3 the edges and 1 and 2 the
        // middle.
        QCOMPARE(ScrollMatchRules::hasPanelDetail(m.data(), column, 4), panel);
    }

    void roomBetweenBands_data()
    {
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qint64>("bottom");
        QTest::addColumn<bool>("room");
        // The rows between the bands must be at least twice the minimum overlap. 100 - 40 - 44 =
        // 16 is exactly 2 × 8; one more footer row leaves 15 and fails.
        QTest::newRow("40 + 44 leave 16") << qint64(40) << qint64(44) << true;
        QTest::newRow("40 + 45 leave 15") << qint64(40) << qint64(45) << false;
    }
    void roomBetweenBands()
    {
        QFETCH(qint64, top);
        QFETCH(qint64, bottom);
        QFETCH(bool, room);
        QCOMPARE(ScrollMatchRules::bandsLeaveRoom(100, top, bottom, 8), room);
    }

    void identicalFramesAreUnchanged()
    {
        const QImage frame = noiseImage(200, 120, 1);
        const ScrollSignature a(frame);
        // The second signature is built anew from the image rather than copied, so the match has
        // to come from equal contents and not from shared arrays.
        QVERIFY(matcher.align(a, ScrollSignature(frame), std::nullopt).isUnchanged());
    }

    void imageMoves_data()
    {
        QTest::addColumn<int>("shift");
        QTest::newRow("content up 40") << 40;
        QTest::newRow("content down 40") << -40;
        QTest::newRow("one row") << 1;
        // 200 - 192 leaves 8 common rows, exactly the matcher's minimum overlap. This is the
        // largest shift that can still be found in these frames.
        QTest::newRow("all but the minimum overlap") << 192;
    }
    void imageMoves()
    {
        QFETCH(int, shift);
        const QImage page = noiseImage(300, 600, 2);
        // Starting at row 200 keeps every copy inside the page of 600 rows: the topmost begins at
        // 200 - 40 = 160 and the lowest ends at 200 + 192 + 200 = 592. Rows beyond the image would
        // come out blank and spoil the match.
        const int base = 200;
        const ScrollSignature previous(page.copy(0, base, 300, 200));
        const ScrollSignature next(page.copy(0, base + shift, 300, 200));
        const ScrollAlignment alignment = matcher.align(previous, next, std::nullopt);
        QVERIFY(alignment.isMoved());
        QCOMPARE(alignment.move().shift, qint64(shift));
        QCOMPARE(alignment.move().top, qint64(0));
        QCOMPARE(alignment.move().bottom, qint64(0));
        // The map has one entry per 64-row band and column: 200 rows make 4 bands, the last with
        // only 8 rows, and 300 pixels make 3 columns.
        QCOMPARE(alignment.move().area.size(), size_t(4 * 3));
    }

    void framesNoTallerThanTheOverlapAreUnchanged()
    {
        // No row is common to the two frames, but with 8 rows even a shift of 1 would leave 7,
        // below the minimum overlap. No move can be tested, so the result is unchanged rather than
        // an error.
        const ScrollSignature a = column(rowsOf(8, [](qint64 r) { return quint64(100 + r); }));
        const ScrollSignature b = column(rowsOf(8, [](qint64 r) { return quint64(200 + r); }));
        QVERIFY(matcher.align(a, b, std::nullopt).isUnchanged());
    }

    void framesOfAnotherShapeDoNotMatch()
    {
        // The first 50 rows are identical in both frames, so it is the different height alone that
        // makes the matcher refuse them.
        const ScrollSignature a = column(rowsOf(50, [](qint64 r) { return quint64(100 + r); }));
        const ScrollSignature b = column(rowsOf(51, [](qint64 r) { return quint64(100 + r); }));
        QCOMPARE(errorOf([&] { matcher.align(a, b, std::nullopt); }), ScrollMatcherError::noReliableOverlap);
    }

    void unexplainedChange()
    {
        const ScrollSignature previous = column(rowsOf(200, [](qint64 r) { return quint64(100 + r); }));
        // Mostly new content: nothing to go on.
        const ScrollSignature replaced = column(rowsOf(200, [](qint64 r) { return quint64(5000 + r); }));
        QCOMPARE(
            errorOf([&] { matcher.align(previous, replaced, std::nullopt); }), ScrollMatcherError::noReliableOverlap);
        // A few rows changed in place (a caret, an animation): unchanged.
        const ScrollSignature blinking
            = column(rowsOf(200, [](qint64 r) { return quint64(r % 10 == 0 ? 9000 + r : 100 + r); }));
        // 20 of the 200 rows differ, well above the 4 that 2% would allow, so the unchanged
        // threshold doesn't explain this result. No shift lines the changed rows up, and the other
        // 180 rows stand still.
        QVERIFY(matcher.align(previous, blinking, std::nullopt).isUnchanged());
    }

    void equalRivalsInBothDirections()
    {
        // Content repeating every 60 rows, moved by 30: shifts 30 and -30 explain it equally well.
        const ScrollSignature previous = column(rowsOf(200, [](qint64 r) { return quint64(1 + r % 60); }));
        // At shift -30, row r is compared with previous row r - 30, and (r - 30) and (r + 30)
        // leave the same remainder by 60. Both directions therefore match on all of their 170
        // common rows.
        const ScrollSignature next = column(rowsOf(200, [](qint64 r) { return quint64(1 + (r + 30) % 60); }));
        QCOMPARE(errorOf([&] { matcher.align(previous, next, std::nullopt); }), ScrollMatcherError::ambiguousOverlap);
        // Later in a capture the move closest to the last one wins.
        QCOMPARE(matcher.align(previous, next, ScrollMove { 25, 0, 0, {} }).move().shift, qint64(30));
        // -25 is 5 away from -30 but 55 away from 30, so the same pair of frames now resolves the
        // other way. Only the last move decides between the rivals.
        QCOMPARE(matcher.align(previous, next, ScrollMove { -25, 0, 0, {} }).move().shift, qint64(-30));
    }

    void weakRivalIsNoAmbiguity()
    {
        // Only rows 0 … 99 repeat, so the shift of -30 explains 40 rows against 170 for +30.
        const auto page = [](qint64 r) { return quint64(r < 100 ? 1 + r % 60 : 1000 + r); };
        const ScrollSignature previous = column(rowsOf(200, page));
        // At -30, row r matches only if r - 30 and r + 30 both lie in the repeating part, which
        // holds for rows 30 … 69. The last 30 rows get numbers that the previous frame doesn't
        // have, as if scrolled into view.
        const ScrollSignature next
            = column(rowsOf(200, [&](qint64 r) { return r + 30 < 200 ? page(r + 30) : quint64(5000 + r); }));
        const ScrollAlignment alignment = matcher.align(previous, next, std::nullopt);
        QVERIFY(alignment.isMoved());
        QCOMPARE(alignment.move().shift, qint64(30));
    }

    void largerShiftPreference_data()
    {
        QTest::addColumn<int>("onlyAtForty");
        QTest::addColumn<qint64>("shift");
        // best is 20 with 80 exact matches; 0.4 × 80 = 32 cells must match exactly at 40 alone.
        QTest::newRow("32 cells only at 40") << 32 << qint64(40);
        // One cell less falls short of 32, so the shift with the most matches stays.
        QTest::newRow("31 cells only at 40") << 31 << qint64(20);
    }
    void largerShiftPreference()
    {
        QFETCH(int, onlyAtForty);
        QFETCH(qint64, shift);
        // Rows 80 … 139 of the previous frame repeat every 20 rows, so rows that moved by 20 there
        // also match at 40; rows 0 … 59 match only at 20, and onlyAtForty rows from 100 only at 40.
        const auto p = [](qint64 i) { return quint64(i >= 100 && i < 140 ? 100 + (i - 100) % 20 + 80 : 100 + i); };
        // Rows 80 … 99, 100 … 119 and 120 … 139 all hold 180 … 199, while rows from 140 on are
        // unique again with 240 and up.
        const ScrollSignature previous = column(rowsOf(200, p));
        const ScrollSignature next = column(rowsOf(200, [&](qint64 r) {
            // These 100 rows all match at 20. Rows 80 … 99 among them also equal the previous
            // frame in place, which leaves 80 rows that have changed and match.
            if (r < 100)
                return p(r + 20);
            // Row 100 gets the content of previous row 140, which is 240, whereas previous row 120
            // holds 180. So these rows match at 40 and never at 20.
            if (r < 100 + onlyAtForty)
                return p(r + 40);
            return quint64(5000 + r);
        }));
        const ScrollAlignment alignment = matcher.align(previous, next, std::nullopt);
        QVERIFY(alignment.isMoved());
        QCOMPARE(alignment.move().shift, shift);
    }

    void stillnessTest()
    {
        // Column 0 moved last time and now stands still; column 1 moves by 10 on its own.
        const Cells before(128, 2, [](qint64 r, qint64 k) { return quint64(100 + r + 1000 * k); });
        const Cells after(128, 2, [](qint64 r, qint64 k) {
            if (k == 0)
                return quint64(100 + r);
            return r + 10 < 128 ? quint64(1100 + r + 10) : quint64(9000 + r);
        });
        const ScrollSignature previous = signatureOf(before);
        const ScrollSignature next = signatureOf(after);
        // The map goes band by band: two 64-row bands of two columns give four entries, and the
        // true ones are column 0 in both bands.
        const ScrollMove last { 12, 0, 0, { true, false, true, false } };
        QVERIFY(matcher.align(previous, next, last).isUnchanged());
        // Without that history, or with a map of another frame size, it is a move.
        QCOMPARE(matcher.align(previous, next, std::nullopt).move().shift, qint64(10));
        // A map with one entry can't describe a frame of two bands and two columns, so the
        // stillness test is skipped and the move counts.
        QCOMPARE(matcher.align(previous, next, ScrollMove { 12, 0, 0, { true } }).move().shift, qint64(10));
        // The moved-area map marks column 1 in both 64-row bands.
        QCOMPARE(
            matcher.align(previous, next, std::nullopt).move().area, (std::vector<bool> { false, true, false, true }));
    }

    void fixedBands_data()
    {
        // Frames of 100 rows; the content moves by 20 under `fixed` rows that stay in place at the top
        // (a function of the row, 0 where the content shows through).
        QTest::addColumn<std::function<quint64(qint64)>>("fixed");
        QTest::addColumn<qint64>("top");
        const auto header = [](qint64 rows) {
            return std::function<quint64(qint64)>([rows](qint64 r) { return r < rows ? quint64(7000 + r) | calm : 0; });
        };
        QTest::newRow("30 detailed rows") << header(30) << qint64(30);
        // A band may cover at most 40 of the 100 rows. A longer fixed stretch isn't cut down to
        // 40; it gives no band at all.
        QTest::newRow("45 rows pass two fifths") << header(45) << qint64(0);
        // The number 1 marks a fixed plain row, since 0 already means that the content shows
        // through; the frame lambdas below turn it into a plain cell.
        QTest::newRow("plain rows below join within the limit") << std::function<quint64(qint64)>([](qint64 r) {
            return r < 10 ? quint64(7000 + r) | calm : r < 20 ? quint64(1) : 0;
        }) << qint64(20);
        // Joining the plain rows would stretch the band to 50 rows, past the limit of 40, so it
        // falls back to the 10 detailed ones.
        QTest::newRow("plain rows past the limit do not") << std::function<quint64(qint64)>([](qint64 r) {
            return r < 10 ? quint64(7000 + r) | calm : r < 50 ? quint64(1) : 0;
        }) << qint64(10);
        // Plain rows count without any detailed ones beside them, as long as they stay plain in
        // both frames while content moves past below.
        QTest::newRow("a plain bar alone")
            << std::function<quint64(qint64)>([](qint64 r) { return r < 12 ? quint64(1) : 0; }) << qint64(12);
        QTest::newRow("nothing fixed") << header(0) << qint64(0);
    }
    void fixedBands()
    {
        QFETCH(std::function<quint64(qint64)>, fixed);
        QFETCH(qint64, top);
        // The offset moves only the content numbers; fixed rows depend on r alone. Offsets 0 and
        // 20 therefore give two frames with a true shift of 20.
        const auto frame = [&](qint64 offset) {
            return column(rowsOf(100, [&](qint64 r) {
                const quint64 f = fixed(r);
                return f == 1 ? 0 : f != 0 ? f : quint64(100 + offset + r);
            }));
        };
        const auto [gotTop, gotBottom] = matcher.fixedBands(frame(0), frame(20), 20);
        QCOMPARE(gotTop, top);
        QCOMPARE(gotBottom, qint64(0));
        // The bottom edge is measured the same way.
        const auto flipped = [&](qint64 offset) {
            return column(rowsOf(100, [&](qint64 r) {
                // Reading the pattern from row 99 upwards turns a header into a footer of the same
                // height, so the same expected value now belongs to the bottom band.
                const quint64 f = fixed(99 - r);
                return f == 1 ? 0 : f != 0 ? f : quint64(100 + offset + r);
            }));
        };
        QCOMPARE(matcher.fixedBands(flipped(0), flipped(20), 20), std::make_pair(qint64(0), top));
    }

    void floatingPanel_data()
    {
        QTest::addColumn<bool>("detailedEdge");
        QTest::addColumn<qint64>("top");
        // Panel rows 5 … 24 in column 2, plain rows 25 … 29 below, content from row 30. A detailed
        // edge row lets the band grow over the plain rows; a plain one stops where it repeats.
        QTest::newRow("detailed edge") << true << qint64(30);
        QTest::newRow("plain edge") << false << qint64(25);
    }
    void floatingPanel()
    {
        QFETCH(bool, detailedEdge);
        QFETCH(qint64, top);
        const auto frame = [&](qint64 offset) {
            return signatureOf(Cells(100, 4, [&](qint64 r, qint64 k) {
                // The other three columns keep moving across the panel's rows, so the band has to
                // be found from column 2 alone. cellOf keeps the columns' contents distinct.
                const quint64 moving = cellOf(quint64(100 + offset + r), k);
                if (k != 2)
                    return moving;
                if (r < 5)
                    return detailedEdge ? moving : 0;
                if (r < 25)
                    return quint64(7000 + r) | panel;
                if (r < 30)
                    return quint64(0);
                return moving;
            }));
        };
        QCOMPARE(matcher.fixedBands(frame(0), frame(20), 20), std::make_pair(top, qint64(0)));
    }

    void bandsThatLeaveNoRoomAreRefused()
    {
        // A header of 40 and a footer of 40 leave 20 rows of 100; with a minimum overlap of 11 that is too few.
        const auto frame = [](qint64 offset) {
            return column(rowsOf(100,
                [&](qint64 r) { return r < 40 || r >= 60 ? quint64(7000 + r) | calm : quint64(100 + offset + r); }));
        };
        // A minimum overlap of 10 needs 2 × 10 = 20 rows between the bands, exactly what is left.
        // With 11 it would need 22. Each band of 40 rows also just meets the two-fifths limit.
        QCOMPARE(ScrollMatcher(10, 1).fixedBands(frame(0), frame(5), 5), std::make_pair(qint64(40), qint64(40)));
        QCOMPARE(errorOf([&] { ScrollMatcher(11, 1).fixedBands(frame(0), frame(5), 5); }),
            ScrollMatcherError::noReliableOverlap);
    }

    void cancellationPassesThrough()
    {
        // An ordinary move by 10 that the matcher could resolve, so nothing but the cancellation
        // can be the cause of the exception.
        const ScrollSignature previous = column(rowsOf(200, [](qint64 r) { return quint64(100 + r); }));
        const ScrollSignature next = column(rowsOf(200, [](qint64 r) { return quint64(110 + r); }));
        QVERIFY_THROWS_EXCEPTION(
            ScrollCancelled, matcher.align(previous, next, std::nullopt, ScrollCancellation([] { return true; })));
    }
};

// QImage works without a GUI application, so a core application is enough and the tests can run
// without a display.
QTEST_GUILESS_MAIN(ScrollMatcherTest)
#include "tst_scrollmatcher.moc"
