#pragma once

#include "Platform/Text/TextRecognizer.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QStringList>

// One recognised line as the ordering sees it: its box normalised to the image (0…1) with the origin
// at the lower-left corner.
struct TitleObservation
{
    QString text;
    QRectF box;
    double confidence = 0.0;
};

// The order in which a capture's text lines are offered as its name: larger text first, and among text
// of about the same size the upper line first.
namespace TitleLineOrder {

constexpr double sizeTolerance = 0.008; // box heights closer than this count as the same size
constexpr double minimumConfidence = 0.5; // lines read with less confidence are left out
constexpr double minimumTextHeight = 0.012; // text lower than this share of the image is ignored

// The recogniser's lines of an image of `imageSize` pixels (top-left pixel boxes), as normalised
// lower-left boxes; lines lower than minimumTextHeight are left out.
QList<TitleObservation> observations(const QList<RecognizedTextLine> &lines, const QSize &imageSize);

// "About the same size" as a comparison is not transitive (heights can chain in small steps), so the
// lines are first grouped: from the tallest down, a group holds the lines no more than sizeTolerance
// lower than its tallest line. Groups come tallest first; within a group the upper line comes first;
// lines that tie keep the recogniser's order. Any two lines whose heights differ by more than the
// tolerance are thus in size order, and lines within one group in reading order.
QList<TitleObservation> sorted(const QList<TitleObservation> &observations);

// The sorted lines' texts, without those read with less than minimumConfidence.
QStringList lines(const QList<TitleObservation> &observations);

} // namespace TitleLineOrder
