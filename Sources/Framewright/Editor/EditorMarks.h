#pragma once

#include "Framewright/Editor/EditorAnnotation.h"
#include "FramewrightPixels/Redaction/EditorRedaction.h"

#include <QList>
#include <QPointF>

#include <optional>

class QPainter;

// Operations on a document's ordered list of marks (first is bottom).
namespace EditorMarks {

// The mark under a point: first every mark but highlighters and patched redactions, then highlighters,
// then patched redactions, each pass from the top mark down. Tolerance is in image points.
std::optional<int> markIndex(const QList<EditorAnnotation> &marks, const QPointF &point, double tolerance);

// Highlighters first, then every other mark except patched redactions (those are pasted into the
// image), each group in document order.
void drawMarks(QPainter &painter, const QList<EditorAnnotation> &marks);

// One more than the highest step number, 1 when there are none.
int nextStep(const QList<EditorAnnotation> &marks);

// The cover pictures of the patched redactions, in document order.
QList<RedactionPatch> patches(const QList<EditorAnnotation> &marks);

} // namespace EditorMarks
