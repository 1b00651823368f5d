/*
 * Answers questions about a list of marks by walking it: which mark is hit, in what order they are
 * painted, which step number comes next and which covers belong in the image. Hit testing and
 * painting use the same three groups in opposite order, so what is painted last is found first.
 * Nothing here changes the list.
 */
#include "Framewright/Editor/EditorMarks.h"

#include <QPainter>

#include <algorithm>

namespace EditorMarks {

std::optional<int> markIndex(const QList<EditorAnnotation> &marks, const QPointF &point, double tolerance)
{
    enum class Pass { shapes, highlighters, redactions };
    const auto admits = [](Pass pass, const EditorAnnotation &mark) {
        switch (pass) {
        case Pass::shapes:
            return !mark.isHighlighter() && !mark.isPatchedRedaction();
        case Pass::highlighters:
            return mark.isHighlighter();
        case Pass::redactions:
            return mark.isPatchedRedaction();
        }
        return false;
    };
    // The pass outranks the position in the list: an arrow at index 0 wins over a highlighter at
    // index 2 when both are hit, since the highlighters are tried only after every shape has
    // missed.
    for (const Pass pass : { Pass::shapes, Pass::highlighters, Pass::redactions }) {
        for (qsizetype i = marks.size() - 1; i >= 0; --i) {
            if (admits(pass, marks[i]) && marks[i].isHit(point, tolerance))
                return int(i);
        }
    }
    return std::nullopt;
}

void drawMarks(QPainter &painter, const QList<EditorAnnotation> &marks)
{
    for (const EditorAnnotation &mark : marks) {
        if (mark.isHighlighter())
            mark.draw(painter);
    }
    for (const EditorAnnotation &mark : marks) {
        if (!mark.isHighlighter() && !mark.isPatchedRedaction())
            mark.draw(painter);
    }
}

int nextStep(const QList<EditorAnnotation> &marks)
{
    // Gaps are not filled: steps 1, 2 and 5 give 6. Starting from 0 gives 1 for a list without
    // steps.
    int highest = 0;
    for (const EditorAnnotation &mark : marks) {
        if (const auto *step = std::get_if<EditorAnnotation::Step>(&mark.shape))
            highest = std::max(highest, step->number);
    }
    return highest + 1;
}

QList<RedactionPatch> patches(const QList<EditorAnnotation> &marks)
{
    QList<RedactionPatch> result;
    for (const EditorAnnotation &mark : marks) {
        // A redaction without a cover picture has nothing to paste and is left out.
        if (const auto *redaction = std::get_if<EditorAnnotation::Redaction>(&mark.shape);
            redaction && !redaction->patch.isNull())
            result.append({ redaction->patch, redaction->rect });
    }
    return result;
}

} // namespace EditorMarks
