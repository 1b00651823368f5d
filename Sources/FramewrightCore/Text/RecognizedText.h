#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Lays the loose pieces that text recognition reports out in reading order, as plain text: words of
// one phrase joined by spaces, phrases on one line by a tab, lines by a line feed; columns of prose are
// read one after the other, tables row by row.
namespace RecognizedText {

// One recognised observation. The box is normalised to 0…1 of the image, origin at the bottom left,
// y upward; the recogniser's adapter converts its own boxes into this form.
struct Piece
{
    QString text;
    QRectF box;

    // Exact, unlike QRectF's own comparison.
    friend bool operator==(const Piece &a, const Piece &b)
    {
        return a.text == b.text && a.box.x() == b.box.x() && a.box.y() == b.box.y() && a.box.width() == b.box.width()
            && a.box.height() == b.box.height();
    }
};

// A phrase: pieces of one line merged. The rectangle is in image pixels, origin at the top left, y downward.
struct Segment
{
    QString text;
    QRectF rect;
};

using Row = QList<Segment>;

// The text of the pieces in reading order, trimmed of white space at both ends.
QString text(const QList<Piece> &pieces, const QSizeF &imageSize);

// The steps of text(), in the order it takes them.
QList<Segment> segments(const QList<Piece> &pieces, const QSizeF &imageSize);
QList<Row> order(const QList<Segment> &segments);
QList<Row> byLines(const QList<Segment> &segments);
bool isTable(const QList<Segment> &left, const QList<Segment> &right);

// Vertical overlap of at least half the smaller height.
bool onSameLine(const QRectF &a, const QRectF &b);

} // namespace RecognizedText
