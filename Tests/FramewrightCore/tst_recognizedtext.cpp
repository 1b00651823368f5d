#include "FramewrightCore/Text/RecognizedText.h"
#include "GeometryComparison.h"

#include <QTest>

using RecognizedText::Piece;

namespace {

// Pixel sizes that are powers of two keep every coordinate exact through the normalised box.
const QSizeF imageSize(1024, 1024);

// A piece at a rectangle given in image pixels (top-left origin), as the recogniser's adapter hands it over.
Piece piece(const QString &text, double x, double y, double width, double height)
{
    return Piece { text,
        QRectF(x / imageSize.width(), 1 - (y + height) / imageSize.height(), width / imageSize.width(),
            height / imageSize.height()) };
}

const QString longA = QStringLiteral("Alpha alpha alpha alpha alpha alpha");
const QString longB = QStringLiteral("Bravo bravo bravo bravo bravo bravo");
const QString longC = QStringLiteral("Charlie charlie charlie charlie char");
const QString longD = QStringLiteral("Delta delta delta delta delta delta");

} // namespace

class RecognizedTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QList<Piece>>("pieces");
        QTest::addColumn<QString>("text");

        QTest::newRow("no pieces") << QList<Piece> {} << QString();
        QTest::newRow("only empty texts")
            << QList<Piece> { piece({}, 0, 0, 100, 20), piece({}, 0, 40, 100, 20) } << QString();
        QTest::newRow("single piece trimmed")
            << QList<Piece> { piece(QStringLiteral("  hello \n"), 0, 0, 100, 20) } << QStringLiteral("hello");
        QTest::newRow("a blank piece is kept, then trimmed away")
            << QList<Piece> { piece(QStringLiteral(" "), 0, 0, 10, 20), piece(QStringLiteral("b"), 20, 0, 10, 20) }
            << QStringLiteral("b");

        // Phrases on one line.
        QTest::newRow("small gap: one phrase") << QList<Piece> { piece(QStringLiteral("world"), 140, 0, 100, 20),
            piece(QStringLiteral("Hello"), 0, 0, 100, 20) }
                                               << QStringLiteral("Hello world");
        QTest::newRow("gap of exactly twice the height: one phrase") << QList<Piece> {
            piece(QStringLiteral("Hello"), 0, 0, 100, 20), piece(QStringLiteral("world"), 140, 0, 100, 20)
        } << QStringLiteral("Hello world");
        QTest::newRow("gap compared with the smaller height") << QList<Piece> {
            piece(QStringLiteral("Big"), 0, 0, 100, 40), piece(QStringLiteral("small"), 141, 10, 100, 20)
        } << QStringLiteral("Big\tsmall");
        QTest::newRow("overlap always merges")
            << QList<Piece> { piece(QStringLiteral("ab"), 0, 0, 100, 20), piece(QStringLiteral("cd"), 50, 0, 100, 20) }
            << QStringLiteral("ab cd");
        QTest::newRow("wide gap: two phrases, tab") << QList<Piece> { piece(QStringLiteral("Name"), 0, 0, 100, 20),
            piece(QStringLiteral("Value"), 150, 0, 100, 20) }
                                                    << QStringLiteral("Name\tValue");
        // Three phrases on a line are cut into columns first; too few of the left one's pieces share a
        // line with the right side's to count as a table, so the leftmost phrase is read on its own.
        QTest::newRow("three phrases on one line") << QList<Piece> { piece(QStringLiteral("c"), 400, 0, 50, 20),
            piece(QStringLiteral("a"), 0, 0, 50, 20), piece(QStringLiteral("b"), 200, 0, 50, 20) }
                                                   << QStringLiteral("a\nb\tc");

        // The same-line rule.
        QTest::newRow("overlap of exactly half: same line") << QList<Piece> { piece(QStringLiteral("A"), 0, 0, 100, 20),
            piece(QStringLiteral("B"), 130, 10, 100, 20) } << QStringLiteral("A B");
        QTest::newRow("overlap slightly less: two lines") << QList<Piece> { piece(QStringLiteral("A"), 0, 0, 100, 20),
            piece(QStringLiteral("B"), 130, 10.5, 100, 20) }
                                                          << QStringLiteral("A\nB");
        QTest::newRow("two lines one above the other") << QList<Piece> {
            piece(QStringLiteral("second"), 0, 30, 100, 20), piece(QStringLiteral("first"), 0, 0, 100, 20)
        } << QStringLiteral("first\nsecond");
        QTest::newRow("top of the image") << QList<Piece> { piece(QStringLiteral("below"), 0, 100, 100, 20),
            piece(QStringLiteral("top"), 0, 0, 100, 20) }
                                          << QStringLiteral("top\nbelow");

        // Columns and tables (the worked example: A, C on one line, B, D on the next).
        QTest::newRow("short cells: a table read row by row")
            << QList<Piece> { piece(QStringLiteral("A"), 0, 0, 100, 20), piece(QStringLiteral("B"), 0, 30, 100, 20),
                   piece(QStringLiteral("C"), 200, 0, 100, 20), piece(QStringLiteral("D"), 200, 30, 100, 20) }
            << QStringLiteral("A\tC\nB\tD");
        QTest::newRow("long texts: columns read in turn")
            << QList<Piece> { piece(longA, 0, 0, 100, 20), piece(longB, 0, 30, 100, 20), piece(longC, 200, 0, 100, 20),
                   piece(longD, 200, 30, 100, 20) }
            << longA + QLatin1Char('\n') + longB + QLatin1Char('\n') + longC + QLatin1Char('\n') + longD;
        QTest::newRow("two columns of prose")
            << QList<Piece> { piece(longA, 0, 0, 400, 20), piece(longD, 500, 50, 400, 20), piece(longB, 0, 25, 400, 20),
                   piece(longC, 500, 0, 400, 20), piece(longC, 0, 50, 400, 20), piece(longB, 500, 25, 400, 20) }
            << QStringList { longA, longB, longC, longC, longB, longD }.join(QLatin1Char('\n'));
        QTest::newRow("grid of short cells") << QList<Piece> { piece(QStringLiteral("Ink"), 200, 60, 100, 20),
            piece(QStringLiteral("Qty"), 0, 0, 100, 20), piece(QStringLiteral("Item"), 200, 0, 100, 20),
            piece(QStringLiteral("1"), 0, 30, 100, 20), piece(QStringLiteral("Pens"), 200, 30, 100, 20),
            piece(QStringLiteral("2"), 0, 60, 100, 20) }
                                             << QStringLiteral("Qty\tItem\n1\tPens\n2\tInk");
        QTest::newRow("equal gaps go to the column test") << QList<Piece> { piece(longA, 0, 0, 100, 20),
            piece(longB, 0, 70, 100, 20), piece(longC, 150, 0, 100, 20),
            piece(longD, 150, 70, 100, 20) } << QStringList { longA, longB, longC, longD }.join(QLatin1Char('\n'));
        QTest::newRow("wider row gap splits rows first") << QList<Piece> { piece(longA, 0, 0, 100, 20),
            piece(longB, 0, 71, 100, 20), piece(longC, 150, 0, 100, 20),
            piece(longD, 150, 71, 100, 20) } << QStringList { longA, longC, longB, longD }.join(QLatin1Char('\n'));
        QTest::newRow("heading over two prose columns")
            << QList<Piece> { piece(QStringLiteral("Title"), 0, 0, 900, 40), piece(longA, 0, 100, 400, 20),
                   piece(longB, 0, 125, 400, 20), piece(longC, 500, 100, 400, 20), piece(longD, 500, 125, 400, 20) }
            << QStringList { QStringLiteral("Title"), longA, longB, longC, longD }.join(QLatin1Char('\n'));
    }

    void text()
    {
        QFETCH(QList<Piece>, pieces);
        QFETCH(QString, text);
        QCOMPARE(RecognizedText::text(pieces, imageSize), text);
    }

    void segmentsConvertBoxesToTopLeftPixels()
    {
        const QList<Piece> pieces { Piece { QStringLiteral("top"), QRectF(0.25, 0.75, 0.5, 0.25) } };
        const auto segments = RecognizedText::segments(pieces, QSizeF(200, 100));
        QCOMPARE(segments.size(), 1);
        QCOMPARE(segments.first().text, QStringLiteral("top"));
        COMPARE_RECT(segments.first().rect, QRectF(50, 0, 100, 25));
    }

    void linesCompareWithTheirFirstSegmentOnly()
    {
        // B shares a line with A, C shares one with B but not with A: C opens a line of its own.
        const QList<Piece> pieces { piece(QStringLiteral("A"), 0, 0, 100, 20),
            piece(QStringLiteral("B"), 130, 10, 100, 20), piece(QStringLiteral("C"), 260, 20, 100, 20) };
        const auto segments = RecognizedText::segments(pieces, imageSize);
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments.at(0).text, QStringLiteral("A B"));
        COMPARE_RECT(segments.at(0).rect, QRectF(0, 0, 230, 30));
        QCOMPARE(segments.at(1).text, QStringLiteral("C"));
    }

    void isTable_data()
    {
        QTest::addColumn<int>("leftCount");
        QTest::addColumn<int>("rightCount");
        QTest::addColumn<int>("sharedLines");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<bool>("table");
        QTest::newRow("empty left") << 0 << 2 << 0 << 1 << false;
        QTest::newRow("every row shared, short") << 3 << 3 << 3 << 5 << true;
        QTest::newRow("every row shared, 29 characters") << 3 << 3 << 3 << 29 << true;
        QTest::newRow("every row shared, 30 characters") << 3 << 3 << 3 << 30 << false;
        QTest::newRow("7 of 10 shared") << 10 << 10 << 7 << 5 << true;
        QTest::newRow("6 of 10 shared") << 10 << 10 << 6 << 5 << false;
        QTest::newRow("larger side counts") << 3 << 6 << 3 << 5 << false;
    }

    void isTable()
    {
        QFETCH(int, leftCount);
        QFETCH(int, rightCount);
        QFETCH(int, sharedLines);
        QFETCH(int, textLength);
        QFETCH(bool, table);
        // Rows 30 px apart; the first sharedLines left segments sit on a right segment's line, the
        // others lie far below every right segment.
        const QString cell(textLength, QLatin1Char('x'));
        QList<RecognizedText::Segment> left, right;
        for (int i = 0; i < rightCount; ++i)
            right.append({ cell, QRectF(200, 30 * i, 100, 20) });
        for (int i = 0; i < leftCount; ++i) {
            const double y = i < sharedLines ? 30 * i : 10000 + 30 * i;
            left.append({ cell, QRectF(0, y, 100, 20) });
        }
        QCOMPARE(RecognizedText::isTable(left, right), table);
    }

    void charactersAreCountedAsTheUserSeesThem()
    {
        // 20 flags of two code points each (four UTF-16 units) are 20 characters, not 80: still short.
        QString flags;
        for (int i = 0; i < 20; ++i)
            flags += QStringLiteral("\U0001F1E9\U0001F1EA");
        const QList<RecognizedText::Segment> left { { flags, QRectF(0, 0, 100, 20) } };
        const QList<RecognizedText::Segment> right { { flags, QRectF(200, 0, 100, 20) } };
        QVERIFY(RecognizedText::isTable(left, right));
    }

    void nonsensicalImageSizesEnd()
    {
        const QList<Piece> pieces { piece(QStringLiteral("A"), 0, 0, 100, 20),
            piece(QStringLiteral("B"), 0, 30, 100, 20), piece(QStringLiteral("C"), 200, 0, 100, 20) };
        QCOMPARE(RecognizedText::text(pieces, QSizeF(-1024, -1024)).size() > 0, true);
        QCOMPARE(RecognizedText::text(pieces, QSizeF(qQNaN(), 1024)).size() > 0, true);
        QCOMPARE(RecognizedText::text(pieces, QSizeF(0, 0)), QStringLiteral("A B C"));
    }
};

QTEST_GUILESS_MAIN(RecognizedTextTest)
#include "tst_recognizedtext.moc"
