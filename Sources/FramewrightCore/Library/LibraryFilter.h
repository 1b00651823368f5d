#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QList>
#include <QString>

#include <optional>

// The filters of the library window's sidebar, in the order it lists them. One rule per filter
// decides its count, which items the grid shows and which filter titles join an item's search text.
// Not the capture-history strip's filters: those are CaptureHistoryFilter.
enum class LibraryFilter { all, screenshots, scrolling, recordings, gifs, withText };

namespace LibraryFilters {

const QList<LibraryFilter> &allCases();
QString rawValue(LibraryFilter filter);
std::optional<LibraryFilter> fromRawValue(QStringView raw); // exact, case-sensitive
QString title(LibraryFilter filter); // "All Captures", "Screenshots", …
QString symbol(LibraryFilter filter); // the symbol name the sidebar shows
bool passes(LibraryFilter filter, const LibraryItem &item);

} // namespace LibraryFilters

namespace LibraryItems {

// The item has recognised text that is more than white space.
bool hasText(const LibraryItem &item);
// "Capture Area", "Record Screen", …; none for an item without a source.
std::optional<QString> sourceTitle(const LibraryItem &item);
// What kind of capture the item is, as the library and the history strip name it: "Recording",
// "GIF", "Text capture", "Scrolling capture", "Window" or "Screenshot".
QString kindWord(const LibraryItem &item);
// The name a person gave the capture (typed in Rename, or an opened file's own name); none for a name
// the program made of the date or of what it found on the screen.
std::optional<QString> givenName(const LibraryItem &item);
// The capture's title where the library names one capture: its given name, else its kind word.
QString title(const LibraryItem &item);

} // namespace LibraryItems
