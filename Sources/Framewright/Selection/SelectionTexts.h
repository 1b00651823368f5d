#pragma once

#include "Framewright/Services/SelectionMode.h"

#include <QList>
#include <QPair>
#include <QString>

// What the hint bar of a selection view is built for.
enum class HintState { start, dragging, adjusting };

// The words of the selection overlay: hint titles and key chips, the per-screen message and the
// size read-out. Key chips name keys the Linux way (Ctrl, Shift, Alt) instead of the other platform's
// modifier symbols.
namespace SelectionTexts {

using KeyChip = QPair<QString, QString>; // key, label

QString hintTitle(SelectionMode mode, HintState state, bool snappingActive, bool multipleDisplays);
QList<KeyChip> hintKeys(SelectionMode mode, HintState state, bool snaps, bool snapsByDefault);
// The message each screen shows while a selection spans several displays.
QString screenMessage(SelectionMode mode, bool snappingActive);
// "401 × 201": each side times the scale, rounded half away from zero.
QString sizeText(qreal width, qreal height, qreal scale);

} // namespace SelectionTexts
