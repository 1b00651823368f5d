#pragma once

#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QUuid>

class LibraryModel;
class QMenu;

// The menu of one capture, or of the whole selection when the capture is part of it: the tile's
// context menu and its "more" button open the same one.
namespace LibraryItemMenu {

// The items the menu acts on: the selection when the capture is in it, else the capture alone.
QList<LibraryItem> targets(const LibraryItem &item, const LibraryModel &model);

// Fills the menu; its actions act when chosen and read the state they need afresh then. With a web
// search the entry stops the capture's running search; without one it always starts one.
void fill(QMenu &menu, const LibraryItem &item, LibraryModel &model, ScreenshotSearchController *search);

} // namespace LibraryItemMenu
