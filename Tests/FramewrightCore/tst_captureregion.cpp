/*
 * Pins down how a capture region is built, compared, checked against a display and turned into
 * JSON and back. Qt Test runs a slot once per row of the table that its _data twin fills, and
 * QFETCH picks the columns by name and type, so the two must agree. The constructor turns negative
 * sizes around, while setting the fields or decoding JSON keeps the rectangle as it is. Tests of
 * odd rectangles therefore set the fields.
 */
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "GeometryComparison.h"

#include <QTest>

#include <limits>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

} // namespace

class CaptureRegionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialiserStandardises()
    {
        // The edges stay where they are and the origin moves: 100 - 60 = 40 and 80 - 20 = 60, with
        // sizes 60 and 20.
        const CaptureRegion region(3, QRectF(100, 80, -60, -20));
        QCOMPARE(region.displayID, 3u);
        COMPARE_RECT(region.rect, QRectF(40, 60, 60, 20));
    }

    void equality_data()
    {
        QTest::addColumn<CaptureRegion>("a");
        QTest::addColumn<CaptureRegion>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << CaptureRegion(1, QRectF(0, 0, 10, 10)) << CaptureRegion(1, QRectF(0, 0, 10, 10))
                              << true;
        QTest::newRow("other display") << CaptureRegion(1, QRectF(0, 0, 10, 10))
                                       << CaptureRegion(2, QRectF(0, 0, 10, 10)) << false;
        // QRectF alone would call these equal.
        QTest::newRow("tiny difference") << CaptureRegion(1, QRectF(0, 0, 10, 10))
                                         << CaptureRegion(1, QRectF(0, 0, 10.000000000001, 10)) << false;
    }

    void equality()
    {
        QFETCH(CaptureRegion, a);
        QFETCH(CaptureRegion, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
    }

    void fits_data()
    {
        QTest::addColumn<QRectF>("rect"); // kept as given
        QTest::addColumn<std::uint32_t>("displayID");
        QTest::addColumn<bool>("fits");
        QTest::newRow("inside") << QRectF(100, 100, 800, 600) << 2u << true;
        QTest::newRow("touches every edge") << QRectF(0, 0, 1920, 1080) << 2u << true;
        QTest::newRow("touches the right edge") << QRectF(1920 - 300, 0, 300, 10) << 2u << true;
        // The far edge is inclusive: 1620 + 300 = 1920 fits in the row above, 1621 + 300 = 1921
        // does not.
        QTest::newRow("one point too wide") << QRectF(1621, 0, 300, 10) << 2u << false;
        QTest::newRow("too tall") << QRectF(0, 1, 10, 1080) << 2u << false;
        QTest::newRow("left of the display") << QRectF(-1, 0, 10, 10) << 2u << false;
        QTest::newRow("above the display") << QRectF(0, -0.5, 10, 10) << 2u << false;
        // In global points 1500 to 2300 would lie inside the display, which spans 1440 to 3360.
        // Read as local, 2300 is past the width of 1920, so a caller has to convert first.
        QTest::newRow("global position is not local") << QRectF(1500, 100, 800, 600) << 2u << false;
        QTest::newRow("zero width") << QRectF(10, 10, 0, 10) << 2u << false;
        QTest::newRow("zero height") << QRectF(10, 10, 10, 0) << 2u << false;
        // Turned around, this would cover 10 to 110 and fit. It is refused because fits() judges
        // the rectangle as it stands.
        QTest::newRow("negative width as decoded") << QRectF(110, 10, -100, 10) << 2u << false;
        // Ordered comparisons with NaN are false, so a check that looks just for values out of
        // range would let it through.
        QTest::newRow("NaN coordinate") << QRectF(notANumber, 10, 10, 10) << 2u << false;
        QTest::newRow("infinite width") << QRectF(0, 0, infinity, 10) << 2u << false;
        QTest::newRow("other display") << QRectF(100, 100, 800, 600) << 3u << false;
    }

    void fits()
    {
        QFETCH(QRectF, rect);
        QFETCH(std::uint32_t, displayID);
        QFETCH(bool, fits);
        // Not built with the constructor, which would turn the row with the negative width into a
        // valid rectangle.
        CaptureRegion region;
        region.displayID = displayID;
        region.rect = rect;
        // The display starts at (1440, 0) in global points; only its size matters.
        QCOMPARE(region.fits(DisplayGeometry(2, QRectF(1440, 0, 1920, 1080), 2)), fits);
    }

    void encodesTheStoredForm()
    {
        // The comparison is byte for byte: key order, no spaces, and the rectangle as two pairs,
        // origin then size.
        QCOMPARE(CaptureRegion(2, QRectF(40, 80, 640, 360)).toJson(),
            QByteArray(R"({"displayID":2,"rect":[[40,80],[640,360]]})"));
        // 4294967295 is 2^32 - 1, the largest std::uint32_t; it must come out as plain digits,
        // neither as -1 nor with an exponent.
        QCOMPARE(CaptureRegion(4294967295u, QRectF(0.5, 1.25, 2, 3)).toJson(),
            QByteArray(R"({"displayID":4294967295,"rect":[[0.5,1.25],[2,3]]})"));
    }

    void encodingFailsForNonFiniteNumbers_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("NaN x") << QRectF(notANumber, 0, 1, 1);
        QTest::newRow("infinite height") << QRectF(0, 0, 1, infinity);
    }

    void encodingFailsForNonFiniteNumbers()
    {
        QFETCH(QRectF, rect);
        CaptureRegion region;
        region.rect = rect;
        // JSON has no way to write NaN or infinity, so the whole encoding yields nothing rather
        // than a text that could not be read back.
        QCOMPARE(region.toJson(), std::nullopt);
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::uint32_t>("displayID");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("stored form") << QByteArray(R"({"displayID":2,"rect":[[40,80],[640,360]]})") << 2u
                                     << QRectF(40, 80, 640, 360);
        QTest::newRow("keys in the other order, fractions")
            << QByteArray(R"({"rect":[[0.5,1],[2,3]],"displayID":7})") << 7u << QRectF(0.5, 1, 2, 3);
        QTest::newRow("whole number with a fraction")
            << QByteArray(R"({"displayID":7.0,"rect":[[0,0],[1,1]]})") << 7u << QRectF(0, 0, 1, 1);
        // Decoding does not turn the rectangle around; fits() refuses such a region later.
        QTest::newRow("negative width kept as decoded")
            << QByteArray(R"({"displayID":1,"rect":[[110,10],[-100,50]]})") << 1u << QRectF(110, 10, -100, 50);
        QTest::newRow("largest identifier")
            << QByteArray(R"({"displayID":4294967295,"rect":[[0,0],[1,1]]})") << 4294967295u << QRectF(0, 0, 1, 1);
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"displayID":1,"rect":[[1,2],[3,4]],"x":true})") << 1u << QRectF(1, 2, 3, 4);
    }

    void decodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::uint32_t, displayID);
        QFETCH(QRectF, rect);
        const auto region = CaptureRegion::fromJson(json);
        // On failure QVERIFY leaves the function, so the lines below do not dereference an empty
        // optional.
        QVERIFY(region);
        QCOMPARE(region->displayID, displayID);
        COMPARE_RECT(region->rect, rect);
    }

    void badDataDecodesToNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("displayID=2");
        QTest::newRow("an array") << QByteArray("[2,[[0,0],[1,1]]]");
        QTest::newRow("no rect") << QByteArray(R"({"displayID":2})");
        QTest::newRow("no identifier") << QByteArray(R"({"rect":[[0,0],[1,1]]})");
        QTest::newRow("negative identifier") << QByteArray(R"({"displayID":-1,"rect":[[0,0],[1,1]]})");
        // 4294967296 is 2^32 and would wrap to 0 in 32 bits; the -1 above would wrap to
        // 4294967295. Both must be refused, not cast.
        QTest::newRow("identifier too large") << QByteArray(R"({"displayID":4294967296,"rect":[[0,0],[1,1]]})");
        QTest::newRow("fractional identifier") << QByteArray(R"({"displayID":2.5,"rect":[[0,0],[1,1]]})");
        QTest::newRow("identifier as text") << QByteArray(R"({"displayID":"2","rect":[[0,0],[1,1]]})");
        QTest::newRow("rect as object") << QByteArray(R"({"displayID":2,"rect":{"x":0}})");
        QTest::newRow("rect too short") << QByteArray(R"({"displayID":2,"rect":[[0,0]]})");
        QTest::newRow("size too short") << QByteArray(R"({"displayID":2,"rect":[[0,0],[1]]})");
        QTest::newRow("flat rect") << QByteArray(R"({"displayID":2,"rect":[0,0,1,1]})");
        // Converted loosely, the text here and the null in the next row would both become 0 and
        // give a valid rectangle.
        QTest::newRow("text in the rect") << QByteArray(R"({"displayID":2,"rect":[[0,"0"],[1,1]]})");
        QTest::newRow("null in the rect") << QByteArray(R"({"displayID":2,"rect":[[0,null],[1,1]]})");
    }

    void badDataDecodesToNothing()
    {
        QFETCH(QByteArray, json);
        QCOMPARE(CaptureRegion::fromJson(json), std::nullopt);
    }

    void roundTrips()
    {
        const CaptureRegion region(9, QRectF(12.75, 0, 333.5, 0.125));
        const auto json = region.toJson();
        QVERIFY(json);
        // The fractions .75, .5 and .125 are exact in binary, which matters because equality has
        // no tolerance.
        QCOMPARE(CaptureRegion::fromJson(*json), region);
    }
};

QTEST_GUILESS_MAIN(CaptureRegionTest)
#include "tst_captureregion.moc"
