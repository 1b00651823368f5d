#include "FramewrightCore/Text/RecognizedText.h"

#include "FramewrightCore/Geometry/Rects.h"
#include "FramewrightCore/Text/UnicodeText.h"

#include <algorithm>
#include <optional>

namespace RecognizedText {

namespace {

void sortByMidY(QList<Segment> &list)
{
    std::stable_sort(list.begin(), list.end(),
        [](const Segment &a, const Segment &b) { return a.rect.center().y() < b.rect.center().y(); });
}

void sortByMinX(QList<Segment> &list)
{
    std::stable_sort(
        list.begin(), list.end(), [](const Segment &a, const Segment &b) { return a.rect.left() < b.rect.left(); });
}

// Groups segments, taken in midY order, into lines: each joins the first line whose first segment
// shares its line. Later members do not widen a line.
QList<Row> groupedIntoLines(QList<Segment> list)
{
    sortByMidY(list);
    QList<Row> lines;
    for (const Segment &segment : std::as_const(list)) {
        auto line = std::find_if(
            lines.begin(), lines.end(), [&](const Row &row) { return onSameLine(row.first().rect, segment.rect); });
        if (line == lines.end())
            lines.append(Row { segment });
        else
            line->append(segment);
    }
    return lines;
}

struct Cut
{
    double position = 0;
    double gap = 0;
};

// The widest empty band between the segments along one axis (the first of equally wide bands), as the
// far edge of everything before it. minOf and maxOf pick the axis.
template<typename Min, typename Max> std::optional<Cut> widestGap(QList<Segment> list, Min minOf, Max maxOf)
{
    std::stable_sort(
        list.begin(), list.end(), [&](const Segment &a, const Segment &b) { return minOf(a.rect) < minOf(b.rect); });
    std::optional<Cut> best;
    double runningEnd = maxOf(list.first().rect);
    for (qsizetype i = 1; i < list.size(); ++i) {
        const QRectF &rect = list.at(i).rect;
        const double gap = minOf(rect) - runningEnd;
        if (gap > 0 && (!best || gap > best->gap))
            best = Cut { runningEnd, gap };
        if (runningEnd < maxOf(rect))
            runningEnd = maxOf(rect);
    }
    return best;
}

QList<Row> splitAtHorizontalCut(const QList<Segment> &list, double cut)
{
    QList<Segment> upper, lower;
    for (const Segment &segment : list)
        (segment.rect.bottom() <= cut ? upper : lower).append(segment);
    // Both sides hold a segment for any real rectangles; the guard keeps the recursion finite regardless.
    if (upper.isEmpty() || lower.isEmpty())
        return byLines(list);
    return order(upper) + order(lower);
}

} // namespace

bool onSameLine(const QRectF &a, const QRectF &b)
{
    const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return overlap >= 0.5 * std::min(a.height(), b.height());
}

QList<Segment> segments(const QList<Piece> &pieces, const QSizeF &imageSize)
{
    const double width = imageSize.width(), height = imageSize.height();
    QList<Segment> list;
    list.reserve(pieces.size());
    for (const Piece &piece : pieces) {
        const QRectF box = Rects::standardized(piece.box);
        // Standardised so that a nonsensical image size cannot give a rectangle whose far edge lies before
        // its near edge, which the cuts below rely on.
        list.append(Segment { piece.text,
            Rects::standardized(
                QRectF(width * box.left(), height * (1 - box.bottom()), width * box.width(), height * box.height())) });
    }

    QList<Segment> phrases;
    for (Row line : groupedIntoLines(list)) {
        sortByMinX(line);
        Segment current = line.first();
        for (qsizetype i = 1; i < line.size(); ++i) {
            const Segment &next = line.at(i);
            const double gap = next.rect.left() - current.rect.right();
            if (gap > 2 * std::min(current.rect.height(), next.rect.height())) {
                phrases.append(current);
                current = next;
            } else {
                current.text += QLatin1Char(' ') + next.text;
                current.rect = Rects::united(current.rect, next.rect);
            }
        }
        phrases.append(current);
    }
    return phrases;
}

QList<Row> byLines(const QList<Segment> &list)
{
    QList<Row> rows = groupedIntoLines(list);
    for (Row &row : rows)
        sortByMinX(row);
    return rows;
}

bool isTable(const QList<Segment> &left, const QList<Segment> &right)
{
    if (left.isEmpty() || right.isEmpty())
        return false;
    qsizetype sharing = 0;
    for (const Segment &l : left) {
        if (std::any_of(right.begin(), right.end(), [&](const Segment &r) { return onSameLine(l.rect, r.rect); }))
            ++sharing;
    }
    qsizetype characters = 0;
    for (const QList<Segment> *side : { &left, &right }) {
        for (const Segment &segment : *side)
            characters += UnicodeText::characterCount(segment.text);
    }
    const double averageLength = double(characters) / double(left.size() + right.size());
    return double(sharing) >= 0.7 * double(std::max(left.size(), right.size())) && averageLength < 30;
}

QList<Row> order(const QList<Segment> &list)
{
    if (list.isEmpty())
        return {};
    if (list.size() == 1)
        return { Row { list.first() } };

    const auto horizontal = widestGap(
        list, [](const QRectF &r) { return r.top(); }, [](const QRectF &r) { return r.bottom(); });
    const auto vertical = widestGap(
        list, [](const QRectF &r) { return r.left(); }, [](const QRectF &r) { return r.right(); });

    const auto horizontalOrLines
        = [&] { return horizontal ? splitAtHorizontalCut(list, horizontal->position) : byLines(list); };
    if (!vertical || (horizontal && horizontal->gap > vertical->gap))
        return horizontalOrLines();

    QList<Segment> left, right;
    for (const Segment &segment : list)
        (segment.rect.right() <= vertical->position ? left : right).append(segment);
    if (!isTable(left, right))
        return left.isEmpty() || right.isEmpty() ? byLines(list) : order(left) + order(right);
    return horizontalOrLines();
}

QString text(const QList<Piece> &pieces, const QSizeF &imageSize)
{
    QList<Piece> nonEmpty;
    std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(nonEmpty),
        [](const Piece &piece) { return !piece.text.isEmpty(); });

    QStringList lines;
    for (const Row &row : order(segments(nonEmpty, imageSize))) {
        QStringList cells;
        for (const Segment &segment : row)
            cells.append(segment.text);
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace RecognizedText
