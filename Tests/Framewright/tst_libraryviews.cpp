/*
 * Checks the value logic behind the library window without creating a widget: the column count and
 * tile places of the grid, hit testing, badge, label and message texts, inspector rows, and the
 * collapsing of panes. Where a test has a partner ending in _data, the partner declares typed
 * columns and named rows, and QTest runs the test once per row, which fetches its columns by name
 * and type. Small builders make the items and fill in only what a case needs. The one object that
 * carries state from call to call is LibraryPaneFitting, so the order of calls matters in its
 * test.
 */
#include "Framewright/Library/Window/LibraryGridLayout.h"
#include "Framewright/Library/Window/LibraryInspectorFacts.h"
#include "Framewright/Library/Window/LibraryPaneFitting.h"
#include "Framewright/Library/Window/LibraryViewTexts.h"

#include <QTest>

#include <cmath>
#include <limits>

// QTest carries data columns as QVariant, so a type used with addColumn and QFETCH, such as
// LibraryFilter or the optional media facts, has to be known to the meta-type system. The macro
// must stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(LibraryViewTexts::Badge)
Q_DECLARE_METATYPE(std::optional<LibraryViewTexts::Badge>)
Q_DECLARE_METATYPE(std::optional<LibraryMediaInfo>)
Q_DECLARE_METATYPE(LibraryFilter)

namespace {

// Builds a picture record with a random id and the present time, so no test may compare those two.
// Size and source are absent unless given, which lets a case choose between "unknown" and a bad
// value such as a width of 0. The default name ends in .png because the format texts are read from
// the extension.
LibraryItem image(std::optional<LibraryCaptureSource> source, std::optional<qint64> width = std::nullopt,
    std::optional<qint64> height = std::nullopt, const QString &fileName = QStringLiteral("a/Shot.png"))
{
    return LibraryItem(QUuid::createUuid(), LibraryMediaKind::image, fileName, QDateTime::currentDateTimeUtc(), width,
        height, std::nullopt, std::nullopt, source);
}

// A movie or GIF record without size, length or capture source. A test that needs a length sets
// item.duration itself or passes a LibraryMediaInfo beside the item.
LibraryItem media(LibraryMediaKind kind, const QString &fileName)
{
    return LibraryItem(QUuid::createUuid(), kind, fileName, QDateTime::currentDateTimeUtc());
}

// Stands in for a section of the grid: the layout needs only distinct ids, not whole items.
QList<QUuid> ids(int count)
{
    QList<QUuid> result;
    for (int i = 0; i < count; ++i)
        result.append(QUuid::createUuid());
    return result;
}

} // namespace

// QTest finds the tests and their data functions by slot name, so a test and its _data partner
// must be renamed together, and a column name in addColumn must match the variable name in QFETCH.
class LibraryViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected numbers follow from a least cell of 156, gaps of 16 between columns and 40 kept
    // free across the width: n columns need 156n + 16(n - 1) + 40. The rows sit on both sides of
    // these steps, where an error of one pixel would show.
    void gridLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("0") << 0.0 << 1 << 156;
        QTest::newRow("196") << 196.0 << 1 << 156;
        // With one column the cell takes all that is left: 197 - 40 = 157. At 196 and below the
        // least cell of 156 holds, even where it no longer fits the width.
        QTest::newRow("197") << 197.0 << 1 << 157;
        QTest::newRow("367") << 367.0 << 1 << 327;
        // The first width with room for two cells: 2 × 156 + 16 + 40 = 368. One pixel less leaves
        // a single column of 367 - 40 = 327.
        QTest::newRow("368") << 368.0 << 2 << 156;
        // (539 - 40 - 16) / 2 is 241.5; the cell is cut to whole pixels, not rounded up, so that a
        // row can't grow wider than its space.
        QTest::newRow("539") << 539.0 << 2 << 241;
        QTest::newRow("540") << 540.0 << 3 << 156;
        QTest::newRow("712") << 712.0 << 4 << 156;
        QTest::newRow("800") << 800.0 << 4 << 178;
        QTest::newRow("884") << 884.0 << 5 << 156;
        // (1000 - 40 - 4 × 16) / 5 is 179.2, cut to 179. A sixth column would need 1056.
        QTest::newRow("1000") << 1000.0 << 5 << 179;
        // A width that is no usable number still has to give a layout that can be drawn and
        // divided by: one column, never zero or fewer.
        QTest::newRow("negative") << -500.0 << 1 << 156;
        QTest::newRow("NaN") << nan << 1 << 156;
        // Infinity must not overflow the column count: it gets the single column as NaN does.
        QTest::newRow("+infinity") << inf << 1 << 156;
        QTest::newRow("-infinity") << -inf << 1 << 156;
    }
    void gridLayout()
    {
        QFETCH(double, width);
        const LibraryGridLayout layout = LibraryGridLayout::forWidth(width);
        QFETCH(int, columns);
        QFETCH(int, cell);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.cell, cell);
    }

    // The ratio is height over width. The well's height follows it only between two bounds taken
    // from the cell: three quarters of the cell as the least, and twice that plus 34 as the most.
    // For a cell of 200 these are 150 and 334.
    void heroWellHeights_data()
    {
        QTest::addColumn<int>("width"); // chosen to give the cell
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("expected");
        // Three columns of 200: tile 416, base 150, at most 334.
        QTest::newRow("tall image is capped") << 672 << 4.0 << 334;
        // 416 × 0.25 would be 104, lower than the wells of the ordinary tiles beside it, so the
        // lower bound of 150 applies.
        QTest::newRow("wide image is raised to a normal well") << 672 << 0.25 << 150;
        // Lies between 150 and 334, so neither bound acts, and the row shows the height that the
        // ratio itself gives.
        QTest::newRow("16:9") << 672 << 0.5625 << 241;
        // Height divided by a width of zero is infinite. Plain clamping would turn that into the
        // tallest well, 334; the expected 241 shows that such a ratio is replaced by 0.5625 before
        // the bounds are applied.
        QTest::newRow("zero width counts as 16:9") << 672 << std::numeric_limits<double>::infinity() << 241;
        QTest::newRow("NaN counts as 16:9") << 672 << std::numeric_limits<double>::quiet_NaN() << 241;
        // One column: the hero is one column wide and stays within the two bounds.
        QTest::newRow("one column tall") << 0 << 3.0 << 2 * 117 + 34;
        // A width of 0 gives the single cell of 156, so the bounds are 117 and 2 × 117 + 34 = 268.
        // Here 156 × 0.1 is about 16 and is raised to 117; in the row above 156 × 3 = 468 is
        // lowered to 268.
        QTest::newRow("one column wide") << 0 << 0.1 << 117;
    }
    void heroWellHeights()
    {
        QFETCH(int, width);
        QFETCH(double, ratio);
        const LibraryGridLayout layout = LibraryGridLayout::forWidth(width);
        QFETCH(int, expected);
        QCOMPARE(layout.heroWellHeight(ratio), expected);
    }

    // The ratio comes from the size in the record, 4000 / 1000 = 4, or, when the record has none,
    // from the facts read from the file, 100 / 200 = 0.5. A zero width in either place must lead
    // to 0.5625 and not to a division by zero.
    void heroRatio()
    {
        QCOMPARE(LibraryHero::ratio(image(std::nullopt, 1000, 4000), std::nullopt), 4.0);
        QCOMPARE(LibraryHero::ratio(image(std::nullopt), LibraryMediaInfo { QSize(200, 100), {}, {} }), 0.5);
        // A file whose facts say zero width has no ratio of its own.
        QCOMPARE(LibraryHero::ratio(image(std::nullopt), LibraryMediaInfo { QSize(0, 100), {}, {} }), 0.5625);
        QCOMPARE(LibraryHero::ratio(image(std::nullopt, 0, 100), std::nullopt), 0.5625);
    }

    // The expected sizes fit a picture of twice the tile's width, raised to the next of a few
    // fixed steps, so that small changes of the window's width can go on using the same thumbnail.
    void thumbnailPixels_data()
    {
        QTest::addColumn<int>("tileWidth");
        QTest::addColumn<int>("pixels");
        QTest::newRow("156") << 156 << 384;
        QTest::newRow("192") << 192 << 384;
        // 192 × 2 = 384 still fits the smaller step exactly; 193 × 2 = 386 is the first to need
        // 512.
        QTest::newRow("193") << 193 << 512;
        // Twice 1100 is 2200, yet 2048 is expected: the size stops there however wide the tile is.
        QTest::newRow("1100") << 1100 << 2048;
    }
    void thumbnailPixels()
    {
        QFETCH(int, tileWidth);
        QFETCH(int, pixels);
        QCOMPARE(LibraryGridLayout::thumbnailPixels(tileWidth), pixels);
    }

    // The rows of the laid-out grid are the rows the model moves the selection through.
    void sectionRows_data()
    {
        // counts holds the number of items in each section; rows and firstColumns hold one number
        // for each tile, in order through all the sections. Row numbers run on from one section to
        // the next, while columns start again at 0.
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("firstColumns");
        // 800 gives four columns. The hero takes columns 0 and 1, so the next tiles of row 0 start
        // at 2 and 3 and the last two of the five wrap to row 1. The second section starts row 2
        // with a tile of one column: only the first tile of the whole grid is a hero.
        QTest::newRow("four columns") << 800.0 << QList<int> { 5, 3 } << QList<int> { 0, 0, 0, 1, 1, 2, 2, 2 }
                                      << QList<int> { 0, 2, 3, 0, 1, 0, 1, 2 };
        // 400 gives two columns, and the hero fills both. The tile after it must start row 1 at
        // column 0 instead of being squeezed in beside it.
        QTest::newRow("two columns: the hero alone")
            << 400.0 << QList<int> { 3 } << QList<int> { 0, 1, 1 } << QList<int> { 0, 0, 1 };
        // With a single column the hero can't span two, so each item has a row of its own and
        // starts at column 0.
        QTest::newRow("one column") << 0.0 << QList<int> { 2, 1 } << QList<int> { 0, 1, 2 } << QList<int> { 0, 0, 0 };
        QTest::newRow("one item") << 800.0 << QList<int> { 1 } << QList<int> { 0 } << QList<int> { 0 };
    }
    void sectionRows()
    {
        QFETCH(double, width);
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, firstColumns);
        QList<QList<QUuid>> sections;
        for (int count : counts)
            sections.append(ids(count));
        const LibrarySectionLayout layout = LibrarySectionLayout::make(sections, width, 0.5625);
        QList<int> gotRows;
        QList<int> gotColumns;
        for (const LibraryTilePlace &tile : layout.tiles) {
            gotRows.append(tile.row);
            gotColumns.append(tile.firstColumn);
        }
        QCOMPARE(gotRows, rows);
        QCOMPARE(gotColumns, firstColumns);
        QVERIFY(layout.tiles.first().hero);
        // The hero's frame must have the width that the grid itself reports for a hero, because
        // the well's height is worked out from that same grid.
        QCOMPARE(layout.tiles.first().frame.width(), layout.grid.tileWidth(true));
    }

    // A width of 1000 gives five columns, so the first section of 7 fills a row with the hero and
    // three tiles and puts three more in a second row. The ratio of 1.0 asks for a well taller
    // than the upper bound, which makes the hero clearly taller than its neighbours.
    void sectionHitTesting()
    {
        const QList<QList<QUuid>> sections { ids(7), ids(40) };
        const LibrarySectionLayout layout = LibrarySectionLayout::make(sections, 1000, 1.0);
        for (int i = 0; i < layout.tiles.size(); ++i) {
            const QRect frame = layout.tiles.at(i).frame;
            // tileAt answers with an index into layout.tiles, counted through all the sections.
            // The top left corner is tested as well as the centre because the edge pixels belong
            // to the tile.
            QCOMPARE(layout.tileAt(frame.center()), std::optional<int>(i));
            QCOMPARE(layout.tileAt(frame.topLeft()), std::optional<int>(i));
        }
        // The gaps between tiles and the headings hit nothing.
        QCOMPARE(layout.tileAt(QPoint(5, 5)), std::nullopt);
        const QRect first = layout.tiles.at(1).frame;
        // Tile 1 has another tile to its right. Eight pixels past its last one lies in the middle
        // of the gap of 16, clear of both.
        QCOMPARE(layout.tileAt(QPoint(first.right() + 8, first.center().y())), std::nullopt);
        // A band below the hero row's short tiles still finds the tall hero.
        const LibraryTilePlace &hero = layout.tiles.first();
        // tilesBetween gives a half-open range of indexes, begin included and end not. The hero
        // has index 0 and reaches lower than the other tiles of its row, so a search that judged
        // the row by a short tile would skip it and leave its lower part unpainted.
        const auto [begin, end] = layout.tilesBetween(hero.frame.bottom() - 2, hero.frame.bottom());
        QCOMPARE(begin, 0);
        QVERIFY(end >= 1);
        // The full height must give the whole list, so end is the number of tiles and not the last
        // index.
        const auto [all, allEnd] = layout.tilesBetween(0, layout.height);
        QCOMPARE(all, 0);
        QCOMPARE(allEnd, int(layout.tiles.size()));
        // The layout's height has to reach past the last tile, or the end of the grid could not be
        // scrolled into view.
        QVERIFY(layout.tiles.last().frame.bottom() < layout.height);
    }

    // An empty symbol stands for "no badge at all", which the test turns into an optional without
    // a value. A source gives a badge to pictures; movies and GIFs get one from their length, and
    // only once the facts are known.
    void badges_data()
    {
        QTest::addColumn<LibraryItem>("item");
        QTest::addColumn<std::optional<LibraryMediaInfo>>("info");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        const std::optional<LibraryMediaInfo> none;
        // 65 seconds must read 1:05: one minute, and the remaining five padded to two digits.
        const LibraryMediaInfo timed { QSize(10, 10), 65.0, {} };
        QTest::newRow("window") << image(LibraryCaptureSource::window) << none << "macwindow"
                                << "Window";
        QTest::newRow("scrolling") << image(LibraryCaptureSource::scrolling) << none << "arrow.down.doc"
                                   << "Scrolling";
        QTest::newRow("text") << image(LibraryCaptureSource::text) << none << "text.alignleft"
                              << "Text";
        QTest::newRow("full screen") << image(LibraryCaptureSource::fullscreen) << none << ""
                                     << "";
        QTest::newRow("no source") << image(std::nullopt) << none << ""
                                   << "";
        QTest::newRow("movie before its facts") << media(LibraryMediaKind::movie, "a/R.mp4") << none << ""
                                                << "";
        QTest::newRow("movie") << media(LibraryMediaKind::movie, "a/R.mp4") << std::optional(timed) << "video"
                               << "1:05";
        QTest::newRow("GIF") << media(LibraryMediaKind::gif, "a/R.gif") << std::optional(timed)
                             << "arrow.triangle.2.circlepath"
                             << "1:05";
        QTest::newRow("GIF without a length")
            << media(LibraryMediaKind::gif, "a/R.gif") << std::optional(LibraryMediaInfo { QSize(1, 1), {}, {} }) << ""
            << "";
    }
    void badges()
    {
        QFETCH(LibraryItem, item);
        QFETCH(std::optional<LibraryMediaInfo>, info);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        const std::optional<LibraryViewTexts::Badge> badge = LibraryViewTexts::badge(item, info);
        // Presence is compared first. A badge where none is expected fails here, and the texts
        // below are read only when there is one.
        QCOMPARE(badge.has_value(), !symbol.isEmpty());
        if (badge) {
            QCOMPARE(badge->symbol, symbol);
            QCOMPARE(badge->text, text);
        }
    }

    // detail is the line under a tile, kind the word for the sort of capture. The detail prefers
    // the pixel size when the record has one and otherwise falls back to the kind.
    void detailsAndLabels_data()
    {
        QTest::addColumn<LibraryItem>("item");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("kind");
        QTest::newRow("sized") << image(LibraryCaptureSource::area, 1920, 1080) << "1920 × 1080"
                               << "Screenshot";
        QTest::newRow("window") << image(LibraryCaptureSource::window) << "Window"
                                << "Window";
        QTest::newRow("text") << image(LibraryCaptureSource::text) << "Text capture"
                              << "Text capture";
        // A width of 0 counts as no size, so the text must be the kind and not "0 × 100".
        QTest::newRow("scrolling") << image(LibraryCaptureSource::scrolling, 0, 100) << "Scrolling capture"
                                   << "Scrolling capture";
        QTest::newRow("area") << image(LibraryCaptureSource::area) << "Screenshot"
                              << "Screenshot";
        QTest::newRow("GIF") << media(LibraryMediaKind::gif, "a/A.gif") << "GIF"
                             << "GIF";
        // Only the detail adds the format, taken from the .mp4 extension; the spoken label uses
        // the bare word.
        QTest::newRow("movie") << media(LibraryMediaKind::movie, "a/A.mp4") << "Recording · MP4"
                               << "Recording";
    }
    void detailsAndLabels()
    {
        QFETCH(LibraryItem, item);
        QFETCH(QString, detail);
        QCOMPARE(LibraryViewTexts::detail(item), detail);
        QFETCH(QString, kind);
        QCOMPARE(LibraryItems::kindWord(item), kind);
        QCOMPARE(LibraryViewTexts::accessibleLabel(item, "Today"), kind + ", Today");
        // item is this row's own copy, so the note can be added after the first label was checked.
        // The note must come last and leave the rest of the label as it was.
        item.note = QStringLiteral("Bug");
        QCOMPARE(LibraryViewTexts::accessibleLabel(item, "Today"), kind + ", Today, note: Bug");
    }

    // A name a person gave the capture (Rename, or an opened file's own) is its title; a name the
    // program made of the date or of a found title is not, and the kind word stays.
    void givenNamesAreTitles_data()
    {
        QTest::addColumn<std::optional<CaptureFileName>>("name");
        QTest::addColumn<QString>("title");
        using N = std::optional<CaptureFileName>;
        QTest::newRow("none") << N() << "Screenshot";
        QTest::newRow("dated") << N(
            CaptureFileName(QStringLiteral("Lumatrope 2026-01-02 at 10.11.12"), CaptureFileName::Origin::date))
                               << "Screenshot";
        QTest::newRow("found title") << N(
            CaptureFileName(QStringLiteral("Inbox 2026-01-02 at 10.11.12"), CaptureFileName::Origin::automatic))
                                     << "Screenshot";
        QTest::newRow("renamed") << N(CaptureFileName(QStringLiteral("my invoice"), CaptureFileName::Origin::manual))
                                 << "my invoice";
    }
    void givenNamesAreTitles()
    {
        QFETCH(std::optional<CaptureFileName>, name);
        QFETCH(QString, title);
        LibraryItem item = image(LibraryCaptureSource::area);
        item.captureFileName = name;
        QCOMPARE(LibraryItems::title(item), title);
        // Only the manual origin makes a name count as given. The dated and automatic rows do have
        // a name, so a check for mere presence would wrongly accept them.
        const bool given = name && name->origin == CaptureFileName::Origin::manual;
        QCOMPARE(LibraryItems::givenName(item).has_value(), given);
        // With a given name the label holds both the name and the kind word, "my invoice,
        // Screenshot, Today". Without one the title already is the kind word, and it must not be
        // said twice.
        QCOMPARE(LibraryViewTexts::accessibleLabel(item, "Today"),
            given ? title + ", Screenshot, Today" : QStringLiteral("Screenshot, Today"));
    }

    // Without a query the message says that there is nothing of this sort yet; with one it quotes
    // the query. Searching all captures is offered only when there is a query and the filter
    // narrows it, since under "all" it would repeat the same search.
    void messages_data()
    {
        QTest::addColumn<LibraryFilter>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("searchAll");
        QTest::newRow("all") << LibraryFilter::all << ""
                             << "No captures yet." << false;
        QTest::newRow("scrolling") << LibraryFilter::scrolling << ""
                                   << "No scrolling captures yet." << false;
        QTest::newRow("text") << LibraryFilter::withText << ""
                              << "No captures with recognised text yet." << false;
        QTest::newRow("gifs") << LibraryFilter::gifs << ""
                              << "No GIFs yet." << false;
        QTest::newRow("all with query") << LibraryFilter::all << "x"
                                        << "No captures match “x”." << false;
        QTest::newRow("screenshots with query") << LibraryFilter::screenshots << "invoice"
                                                << "No screenshots match “invoice”." << true;
        QTest::newRow("text with query") << LibraryFilter::withText << "a b"
                                         << "No captures with text match “a b”." << true;
    }
    void messages()
    {
        QFETCH(LibraryFilter, filter);
        QFETCH(QString, query);
        QFETCH(QString, message);
        QCOMPARE(LibraryViewTexts::noResults(filter, query), message);
        QFETCH(bool, searchAll);
        QCOMPARE(LibraryViewTexts::offersSearchAll(filter, query), searchAll);
    }

    // The hint names the shortcut only if one is set; without it the first sentence is left out
    // instead of showing an empty key.
    void emptyHintAndSubtitle()
    {
        QCOMPARE(LibraryViewTexts::emptyHint(std::nullopt),
            QStringLiteral("Everything you capture stays in this library, on this computer."));
        QCOMPARE(LibraryViewTexts::emptyHint(QStringLiteral("Ctrl+Alt+Super+4")),
            QStringLiteral("Press Ctrl+Alt+Super+4 to capture an area. Everything you capture stays in this library, "
                           "on this computer."));
        QCOMPARE(LibraryViewTexts::subtitle(3, 12), QStringLiteral("3 of 12 selected"));
        // A single selected item still shows the total: the "of" form starts at two. The next two
        // lines hold the singular at exactly 1 and the plural at 0.
        QCOMPARE(LibraryViewTexts::subtitle(1, 12), QStringLiteral("12 items"));
        QCOMPARE(LibraryViewTexts::subtitle(1, 1), QStringLiteral("1 item"));
        QCOMPARE(LibraryViewTexts::subtitle(0, 0), QStringLiteral("0 items"));
    }

    // Text counts as long by its characters or by its lines, whichever limit it passes first. Only
    // lines with something on them are counted.
    void longText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLong");
        QTest::newRow("360 characters on 8 lines")
            << (QString(44, 'a') + QString("\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb").repeated(7)) << false;
        // One unbroken line, so the number of characters alone must decide.
        QTest::newRow("361 characters") << QString(361, 'a') << true;
        QTest::newRow("9 lines") << QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni") << true;
        // Ten lines, of which two are empty: the eight that remain are within the limit, so the
        // text is not long.
        QTest::newRow("9 lines with empty ones") << QStringLiteral("a\n\n\nb\nc\nd\ne\nf\ng\nh") << false;
        // Each of the first six breaks is a different separator and the last two are newlines,
        // which makes nine lines, a to i. Splitting at the newline alone would see three and call
        // the text short.
        QTest::newRow("paragraph separators") << QStringLiteral("a\u2029b\u2028c\rd\fe\vf\u0085g\nh\ni") << true;
    }
    void longText()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLong);
        QCOMPARE(LibraryInspectorFacts::isLongText(text), isLong);
    }

    void inspectorRows()
    {
        using Row = LibraryInspectorFacts::Row;
        LibraryItem shot = image(LibraryCaptureSource::window, 800, 600, QStringLiteral("r/Shot.png"));
        // 95 characters are more than a row shows. The result checked below is 89 of them and an
        // ellipsis, 90 in all, while a text of exactly 90 stays whole.
        shot.app = CaptureApp(QString(95, 'x'));
        // The file's facts give 1600 × 1200 where the record says 800 × 600, and the row must show
        // the facts. Row is compared as label and value, so the order of the rows is part of what
        // is held here.
        const QList<Row> rows = LibraryInspectorFacts::detailRows(
            shot, QStringLiteral("Shot"), LibraryMediaInfo { QSize(1600, 1200), std::nullopt, qint64(2500000) });
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(0), (Row { "Name", "Shot" }));
        QCOMPARE(rows.at(1), (Row { "Pixels", "1600 × 1200" }));
        QCOMPARE(rows.at(2).label, QStringLiteral("Format"));
        // 2500000 bytes are 2.5 in decimal megabytes. Only the start is compared, which leaves the
        // digits and the unit after it open.
        QVERIFY(rows.at(2).value.startsWith(QStringLiteral("PNG · 2.5")));
        QCOMPARE(rows.at(3), (Row { "Source", "Capture Window" }));
        QCOMPARE(rows.at(4).value, QString(89, 'x') + QStringLiteral("…"));
        QCOMPARE(LibraryInspectorFacts::shortened(QString(90, 'y')), QString(90, 'y'));

        // A movie's length comes from its facts, else from its record; no pixel row without a size.
        LibraryItem movie = media(LibraryMediaKind::movie, QStringLiteral("r/Take.mp4"));
        movie.duration = 3.0;
        const QList<Row> movieRows = LibraryInspectorFacts::detailRows(movie, QStringLiteral("Take"), std::nullopt);
        // With no facts at hand the length of 3.0 seconds comes from the record and reads 0:03.
        // The format stands without a file size, and the row for pixels is left out rather than
        // shown empty.
        QCOMPARE(movieRows, (QList<Row> { { "Name", "Take" }, { "Format", "MP4" }, { "Duration", "0:03" } }));
        // Neither an extension nor a size: no Format row.
        const QList<Row> bare
            = LibraryInspectorFacts::detailRows(image(std::nullopt, {}, {}, "r/noext"), "noext", std::nullopt);
        QCOMPARE(bare, (QList<Row> { { "Name", "noext" } }));
    }

    void kindsAndFormats()
    {
        const QList<LibraryItem> items { image(LibraryCaptureSource::area, {}, {}, "a/1.png"),
            media(LibraryMediaKind::gif, "a/2.gif"), image(std::nullopt, {}, {}, "a/3.png") };
        // A picture without a source counts as a screenshot, just as an area capture does, so the
        // two are added up under one word.
        QCOMPARE(LibraryInspectorFacts::kinds(items), QStringLiteral("2 screenshots, 1 GIF"));
        QCOMPARE(LibraryInspectorFacts::kinds(
                     { image(LibraryCaptureSource::scrolling), image(LibraryCaptureSource::scrolling) }),
            QStringLiteral("2 scrolling"));
        // Two of the three files are PNG, and each format is named once.
        QCOMPARE(LibraryInspectorFacts::formats(items, std::nullopt), QStringLiteral("PNG, GIF"));
        // The size is built with fileSize itself, so this line checks how the parts are joined and
        // not how the number is written.
        QCOMPARE(LibraryInspectorFacts::formats(items, qint64(3200000)),
            QStringLiteral("PNG, GIF · ") + LibraryInspectorFacts::fileSize(3200000) + QStringLiteral(" in total"));
        // Decimal units, as file managers count.
        QVERIFY(LibraryInspectorFacts::fileSize(3200000).contains(QStringLiteral("MB")));
    }

    void paneFitting()
    {
        using Panes = LibraryPaneFitting::Panes;
        // fit takes the window's width and the panes as they are now and returns how they should
        // be. The object remembers what earlier calls did, so the result of one call is passed to
        // the next, as the window would. The first value of Panes is the sidebar, the second the
        // inspector.
        LibraryPaneFitting fitting;
        Panes panes = fitting.fit(1280, {});
        QCOMPARE(panes, (Panes { false, false }));
        // The inspector gives way first; the sidebar follows only at a smaller width. Widening to
        // 1280 brings both back because it was the fitting that closed them.
        panes = fitting.fit(1000, panes);
        QCOMPARE(panes, (Panes { false, true }));
        panes = fitting.fit(800, panes);
        QCOMPARE(panes, (Panes { true, true }));
        panes = fitting.fit(1280, panes);
        QCOMPARE(panes, (Panes { false, false }));

        // A pane the user closed stays closed through a narrowing and widening.
        panes.inspectorCollapsed = true;
        // The inspector is already closed when the width falls, so the fitting does not close it
        // itself and has nothing to reopen at 1280.
        panes = fitting.fit(1000, panes);
        panes = fitting.fit(1280, panes);
        QCOMPARE(panes, (Panes { false, true }));

        // Opening narrower than both thresholds starts with both panes collapsed.
        LibraryPaneFitting narrow;
        // There is no earlier width to compare with on the first call, so the width alone has to
        // decide.
        QCOMPARE(narrow.fit(800, {}), (Panes { true, true }));
        // No crossing, no change: a pane the user opens in a narrow window stays open.
        QCOMPARE(narrow.fit(820, { false, true }), (Panes { false, true }));
    }
};

// Runs with a QCoreApplication only, which is enough for rectangles and texts; a test that creates
// a widget can't live here. The include after it brings in the moc output that a Q_OBJECT class
// declared in a .cpp file needs.
QTEST_GUILESS_MAIN(LibraryViewsTest)
#include "tst_libraryviews.moc"
