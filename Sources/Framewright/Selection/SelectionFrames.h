#pragma once

#include "Framewright/Selection/SelectionTexts.h"

#include <QRectF>
#include <QSizeF>

// Where the floating pieces of a selection view stand, in overlay points (origin bottom-left, y
// upward), and what its hint bar says: pure functions of the area and the view.
namespace SelectionFrames {

// The tips button beside the confirm bar, or left of it when there is no room on the right.
QRectF tipsButton(const QSizeF &size, const QRectF &area, const QRectF &bar, const QRectF &bounds);
// The per-screen message, in the middle of the screen.
QRectF message(const QSizeF &size, const QRectF &bounds);
// The hint bar, centred near the top of the screen.
QRectF hint(const QSizeF &size, const QRectF &bounds);
// What the hint bar explains: starting, drawing or moving an area, or adjusting one to confirm.
HintState hintState(bool adjusting, bool dragging, bool hasArea);

} // namespace SelectionFrames
