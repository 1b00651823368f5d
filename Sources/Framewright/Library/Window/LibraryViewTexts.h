#pragma once

#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryMediaInfo.h"

#include <QList>
#include <QString>

#include <optional>

// The words of the library window's grid, sidebar and title bar. Pure.
namespace LibraryViewTexts {

struct Badge
{
    QString symbol;
    QString text;

    friend bool operator==(const Badge &, const Badge &) = default;
};

// The mark on a tile's well: the kind of a window, scrolling or text capture, or the length of a
// recording or GIF once its facts are read.
std::optional<Badge> badge(const LibraryItem &item, const std::optional<LibraryMediaInfo> &info);
// The text beside a tile's time: the pixel size, else what kind of capture it is.
QString detail(const LibraryItem &item);
// The tile as a screen reader says it: kind, when, and the note.
QString accessibleLabel(const LibraryItem &item, const QString &when);

// The content pane's message when the library holds captures but none are shown.
QString noResults(LibraryFilter filter, const QString &query);
// Whether that message offers "Search All Captures".
bool offersSearchAll(LibraryFilter filter, const QString &query);
// The first-run panel's hint; the area capture's shortcut in the desktop's words when it has one.
QString emptyHint(const std::optional<QString> &areaShortcut);

// The window's subtitle: "3 of 12 selected", "1 item", "12 items".
QString subtitle(int selected, int total);

} // namespace LibraryViewTexts
