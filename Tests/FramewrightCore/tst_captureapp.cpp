/*
 * Checks what is kept about the application a capture shows, and how the window it belongs to is
 * picked from a list ordered front to back. For an area, sample points vote: each goes to the
 * frontmost eligible window covering it, and the leader needs at least 20 of the 49. For a whole
 * screen, the frontmost application's window is preferred, with the first eligible window on that
 * screen as fallback. Both searches leave out windows of the program's own process, so the tests
 * pass its process ID along.
 */
#include "FramewrightCore/Library/CaptureApp.h"
#include "FramewrightCore/Library/CaptureAppMatch.h"

#include <QTest>

namespace {

constexpr qint32 ownPID = 99;

// The defaults, layer 0 and full opacity, make the window eligible, so a row states just what it
// changes. The title contains the process ID, which keeps windows of different processes unequal
// and lets a comparison show which one was found.
CaptureAppWindow window(const QRectF &frame, qint32 pid, int layer = 0, double alpha = 1.0)
{
    CaptureAppWindow entry;
    entry.frame = frame;
    entry.ownerPID = pid;
    entry.layer = layer;
    entry.alpha = alpha;
    entry.title = QStringLiteral("window %1").arg(pid);
    return entry;
}

// A 700 × 700 area: the 49 sample points sit at 50, 150, …, 650 on each axis.
const QRectF area(0, 0, 700, 700);

} // namespace

class CaptureAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowTitleIsTrimmedAndKeptOnlyWhenItSaysSomething_data()
    {
        // The name is stored untouched and the title is trimmed before the two are compared. The
        // comparison is exact: case counts, and a blank in front of the name makes it differ from
        // the trimmed title.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stored"); // null: none
        QTest::newRow("blanks only") << "Mail"
                                     << " \n\t " << QString();
        QTest::newRow("empty") << "Mail"
                               << "" << QString();
        QTest::newRow("equal to the name") << "Mail"
                                           << "Mail" << QString();
        QTest::newRow("equal to the name once trimmed") << "Mail"
                                                        << "  Mail\n"
                                                        << QString();
        QTest::newRow("trimmed") << "Mail"
                                 << "  Inbox \n"
                                 << "Inbox";
        QTest::newRow("differs in case only") << "Mail"
                                              << "MAIL"
                                              << "MAIL";
        QTest::newRow("compared with the untrimmed name") << " Mail"
                                                          << "Mail"
                                                          << "Mail";
    }

    void windowTitleIsTrimmedAndKeptOnlyWhenItSaysSomething()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, stored);
        const CaptureApp app(name, QStringLiteral("org.example.mail"), title);
        QCOMPARE(app.name, name);
        QCOMPARE(app.bundleID, QStringLiteral("org.example.mail"));
        // A null QString in the table stands for no title. An empty but non-null one would expect
        // a title that is present and empty.
        QCOMPARE(app.windowTitle, stored.isNull() ? std::nullopt : std::optional<QString>(stored));
    }

    void summaryAndEquality()
    {
        const CaptureApp bare(QStringLiteral("Safari"));
        QCOMPARE(bare.summary(), QStringLiteral("Safari"));
        QCOMPARE(bare.bundleID, std::nullopt);
        const CaptureApp titled(QStringLiteral("Safari"), std::nullopt, QStringLiteral("Docs"));
        QCOMPARE(titled.summary(), QStringLiteral("Safari \u00B7 Docs"));
        QVERIFY(bare != titled);
        // The constructor trims " Docs ", so both objects hold the same title and compare equal.
        // The bundle ID takes part in equality too, as the next check shows.
        QVERIFY(titled == CaptureApp(QStringLiteral("Safari"), std::nullopt, QStringLiteral(" Docs ")));
        QVERIFY(CaptureApp(QStringLiteral("Safari"), QStringLiteral("a")) != CaptureApp(QStringLiteral("Safari")));
        // Stored values are taken as they stand.
        const CaptureApp stored
            = CaptureApp::fromStoredValues(QStringLiteral("Safari"), std::nullopt, QStringLiteral("Safari"));
        // The constructor would have dropped this title for being equal to the name;
        // fromStoredValues() keeps it.
        QCOMPARE(stored.windowTitle, QStringLiteral("Safari"));
    }

    void areaVote_data()
    {
        QTest::addColumn<QList<CaptureAppWindow>>("windows");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("expected"); // index into windows, -1 for none

        const CaptureAppWindow twentyPoints = window(QRectF(0, 0, 500, 400), 1); // 5 columns × 4 rows
        const CaptureAppWindow onePoint = window(QRectF(30, 30, 40, 40), 2); // covers (50, 50) only
        QTest::newRow("empty list") << QList<CaptureAppWindow> {} << area << -1;
        // Twenty points are just enough. With onePoint in front, the same window loses (50, 50)
        // and drops to 19, while onePoint itself has 1, so there is no winner.
        QTest::newRow("20 points win") << QList { twentyPoints } << area << 0;
        QTest::newRow("19 points lose") << QList { onePoint, twentyPoints } << area << -1;
        QTest::newRow("zero width") << QList { twentyPoints } << QRectF(10, 10, 0, 100) << -1;
        QTest::newRow("zero height") << QList { twentyPoints } << QRectF(10, 10, 100, 0) << -1;

        const CaptureAppWindow left = window(QRectF(0, 0, 300, 700), 3); // 21 points
        const CaptureAppWindow right = window(QRectF(400, 0, 300, 700), 4); // 21 points
        // Both windows get 3 columns × 7 rows. Index 0 is expected in either order, so the place
        // in the list decides and not the side of the area.
        QTest::newRow("tie goes to the front") << QList { right, left } << area << 0;
        QTest::newRow("tie goes to the front, swapped") << QList { left, right } << area << 0;

        // The back window covers every point, but the 35 it shares with the front one count for the front.
        const CaptureAppWindow front = window(QRectF(0, 0, 700, 450), 5);
        const CaptureAppWindow back = window(QRectF(-10, -10, 800, 800), 6);
        QTest::newRow("overlap counts for the front") << QList { front, back } << area << 0;
        QTest::newRow("a covering window in front takes every point") << QList { back, front } << area << 0;

        // All sample points of this small area lie inside each of the next three windows, so the
        // vote cannot reject them. What decides is the window's own size: it needs at least 40 on
        // both sides.
        const QRectF small(0, 0, 30, 30);
        QTest::newRow("39 points wide") << QList { window(QRectF(0, 0, 39, 700), 7) } << small << -1;
        QTest::newRow("39 points high") << QList { window(QRectF(0, 0, 700, 39), 7) } << small << -1;
        QTest::newRow("40 points square") << QList { window(QRectF(0, 0, 40, 40), 7) } << small << 0;
        QTest::newRow("other layer") << QList { window(area, 7, 3) } << area << -1;
        QTest::newRow("transparent") << QList { window(area, 7, 0, 0.0) } << area << -1;
        QTest::newRow("the program's own window") << QList { window(area, ownPID) } << area << -1;
        // The first two windows cover the whole area but are ineligible, one by its process and
        // one by its layer. They must be left out before the points are handed out, or they would
        // take all 49 from the window at index 2.
        QTest::newRow("skipped candidates do not shadow")
            << QList { window(area, ownPID), window(area, 7, 1), window(area, 8) } << area << 2;
        // A window whose edge only touches the area is no candidate; points on a maximum edge lie outside.
        QTest::newRow("touching edge") << QList { window(QRectF(700, 0, 300, 700), 7) } << area << -1;
    }

    void areaVote()
    {
        QFETCH(QList<CaptureAppWindow>, windows);
        // This local hides the constant of the same name, so the search uses the row's area.
        QFETCH(QRectF, area);
        QFETCH(int, expected);
        const auto found = CaptureAppMatch::windowForArea(area, windows, ownPID);
        if (expected < 0)
            QCOMPARE(found, std::nullopt);
        else
            QCOMPARE(found, windows.at(expected));
    }

    void screenMatch_data()
    {
        QTest::addColumn<std::optional<qint32>>("frontmost");
        QTest::addColumn<int>("expected");
        // Index 2 is small and lies behind a window that covers the display, yet it wins because
        // its process is the frontmost one.
        QTest::newRow("frontmost application's window wins") << std::optional<qint32>(3) << 2;
        // Process 4 has a window, but at x = 2000, outside the display. The search then falls back
        // to index 1, the first window on the display that is not the program's own.
        QTest::newRow("frontmost without a window on the display") << std::optional<qint32>(4) << 1;
        // Being frontmost does not lift the exclusion of the program's own windows.
        QTest::newRow("the program itself frontmost") << std::optional<qint32>(ownPID) << 1;
        QTest::newRow("no frontmost application") << std::optional<qint32>() << 1;
    }

    void screenMatch()
    {
        QFETCH(std::optional<qint32>, frontmost);
        QFETCH(int, expected);
        const QRectF screen(0, 0, 1000, 800);
        const QList<CaptureAppWindow> windows {
            window(QRectF(0, 0, 200, 200), ownPID), // our own panel, in front of everything
            window(QRectF(0, 0, 1000, 800), 2), // covers the display
            window(QRectF(100, 100, 100, 100), 3), // small, behind, of the frontmost application
            window(QRectF(2000, 0, 500, 500), 4), // on another display
        };
        const auto found = CaptureAppMatch::windowForScreen(screen, frontmost, windows, ownPID);
        QCOMPARE(found, windows.at(expected));
    }

    void windowEquality()
    {
        CaptureAppWindow a = window(QRectF(0, 0, 100, 100), 1);
        CaptureAppWindow b = a;
        QCOMPARE(a, b);
        // Origin (100, 100) with a size of -100 × -100 spans the same corners as the first frame,
        // so frames have to be normalized before they are compared.
        b.frame = QRectF(100, 100, -100, -100); // the same rectangle, written the other way round
        QCOMPARE(a, b);
        // Equality tolerates another spelling of a rectangle but not another size, even one that
        // differs by a millionth.
        b.frame = QRectF(0, 0, 100, 100.000001);
        QVERIFY(!(a == b));
        b = a;
        b.title.reset();
        QVERIFY(!(a == b));
    }
};

QTEST_GUILESS_MAIN(CaptureAppTest)
#include "tst_captureapp.moc"
