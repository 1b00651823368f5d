#pragma once

#include "Framewright/Editor/EditorAnnotation.h"
#include "FramewrightCore/Ink/InkShape.h"

#include <QColor>
#include <QImage>

// Live marks are drawn by the editor's renderer, so a mark on screen during a recording looks exactly
// like the same mark in the editor. Ink and annotation coordinates are the same: top-left origin, y down.
namespace InkShapeAnnotation {

// The palette colour of an ink colour.
QColor color(ClickColor color);
EditorRedactionMode redactionMode(InkRedaction style);
InkRedaction inkRedaction(EditorRedactionMode mode);

// The annotation of a shape; a cover gets the patch, or the grey placeholder when the patch is null.
EditorAnnotation annotation(const InkShape &shape, const QImage &patch = {});

// One grey pixel, stretched over a cover that has no patch yet.
const QImage &coverPlaceholder();

} // namespace InkShapeAnnotation
