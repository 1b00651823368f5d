#pragma once

#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryMediaInfo.h"

#include <QList>
#include <QString>

#include <optional>

// What the library inspector shows of one capture or of several, as label and value rows. Pure.
namespace LibraryInspectorFacts {

struct Row
{
    QString label;
    QString value;

    friend bool operator==(const Row &, const Row &) = default;
};

// A recognised text of more than 360 characters or more than 8 non-empty lines shows 8 lines at first.
bool isLongText(const QString &text);
constexpr int shortLines = 8;

// A file size in decimal units, as file managers write it.
QString fileSize(qint64 bytes);
// An app summary of 91 characters or more: its first 89 and "…".
QString shortened(const QString &summary);

// The rows of one capture: Name, Pixels, Format, Duration, Source, From; rows without a value are left out.
QList<Row> detailRows(const LibraryItem &item, const QString &nameStem, const std::optional<LibraryMediaInfo> &info);

// "2 screenshots, 1 GIF": the kinds of several captures, in the order screenshots, scrolling,
// recordings, GIFs.
QString kinds(const QList<LibraryItem> &items);
// "PNG, GIF", and " · 3.2 MB in total" once the total size is known.
QString formats(const QList<LibraryItem> &items, const std::optional<qint64> &totalSize);
QList<Row> multiRows(const QList<LibraryItem> &items, const std::optional<qint64> &totalSize);

// How the stacked pictures of several captures fan out, front first.
struct FanPosition
{
    double rotation = 0; // degrees, clockwise on screen
    int dx = 0;
    int dy = 0;
    int width = 140;
    int height = 120;
};
const QList<FanPosition> &fan();

} // namespace LibraryInspectorFacts
