#pragma once

#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QPointer>
#include <QUuid>

#include <functional>

class LibraryModel;
class QMenu;

// The menu of one capture, or of the whole selection when the capture is part of it: the tile's
// context menu and its "more" button open the same one.
namespace LibraryItemMenu {

// The web search of a screenshot as the menu sees it; without these the entry always starts one.
struct SearchHooks
{
    std::function<bool(const QUuid &)> isSearching;
    std::function<void(const QUuid &)> cancel;
    // The words naming how the last search of the capture failed, while they are shown.
    std::function<std::optional<QString>(const QUuid &)> outcome;
    // Tells when searches start and end and when outcomes come and go, for views that follow them.
    QPointer<ScreenshotSearchController> changes;
};

// The items the menu acts on: the selection when the capture is in it, else the capture alone.
QList<LibraryItem> targets(const LibraryItem &item, const LibraryModel &model);

// Fills the menu; its actions act when chosen and read the state they need afresh then.
void fill(QMenu &menu, const LibraryItem &item, LibraryModel &model, const SearchHooks &search);

} // namespace LibraryItemMenu
