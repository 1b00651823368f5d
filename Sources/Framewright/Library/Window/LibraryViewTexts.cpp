/*
 * Turns library items, filters, queries and counts into the badges and short strings that the
 * library window shows. Each function works from its arguments alone and keeps no state, so a
 * caller has to ask again whenever the facts behind a text change. The switches over enums are
 * followed by a fallback, which answers for a value outside the listed cases. Words about a single
 * item come partly from LibraryItems and LibraryFormat, and are joined here with fixed English
 * pieces.
 */
#include "Framewright/Library/Window/LibraryViewTexts.h"

#include "FramewrightCore/Library/LibraryFormat.h"

#include <QFileInfo>
#include <QSizeF>

namespace LibraryViewTexts {

namespace {

// Both sizes are optional, so their presence is tested before they are read. A recorded size of 0
// x 600 counts as no size at all.
bool hasPixelSize(const LibraryItem &item)
{
    return item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1;
}

QString noun(LibraryFilter filter)
{
    switch (filter) {
    case LibraryFilter::all:
        return QStringLiteral("captures");
    case LibraryFilter::screenshots:
        return QStringLiteral("screenshots");
    case LibraryFilter::scrolling:
        return QStringLiteral("scrolling captures");
    case LibraryFilter::recordings:
        return QStringLiteral("recordings");
    case LibraryFilter::gifs:
        return QStringLiteral("GIFs");
    case LibraryFilter::withText:
        return QStringLiteral("captures with text");
    }
    return QStringLiteral("captures");
}

} // namespace

std::optional<Badge> badge(const LibraryItem &item, const std::optional<LibraryMediaInfo> &info)
{
    switch (item.kind) {
    case LibraryMediaKind::image:
        // An image without a recorded source is taken as an area capture, which ends in the
        // default case and gets no badge.
        switch (item.source.value_or(LibraryCaptureSource::area)) {
        case LibraryCaptureSource::window:
            return Badge { QStringLiteral("macwindow"), QStringLiteral("Window") };
        case LibraryCaptureSource::scrolling:
            return Badge { QStringLiteral("arrow.down.doc"), QStringLiteral("Scrolling") };
        case LibraryCaptureSource::text:
            return Badge { QStringLiteral("text.alignleft"), QStringLiteral("Text") };
        default:
            return std::nullopt;
        }
    case LibraryMediaKind::movie:
    case LibraryMediaKind::gif:
        // Two things can be missing: the facts as a whole, or only the duration in them. Either
        // way the tile goes without a badge.
        if (!info || !info->duration)
            return std::nullopt;
        return Badge { item.kind == LibraryMediaKind::movie ? QStringLiteral("video")
                                                            : QStringLiteral("arrow.triangle.2.circlepath"),
            LibraryFormat::duration(*info->duration) };
    }
    return std::nullopt;
}

QString detail(const LibraryItem &item)
{
    switch (item.kind) {
    case LibraryMediaKind::gif:
        return QStringLiteral("GIF");
    case LibraryMediaKind::movie:
        // The suffix is what follows the last dot, so "clip.final.mp4" gives "Recording · MP4".
        return QStringLiteral("Recording · ") + QFileInfo(item.fileName).suffix().toUpper();
    case LibraryMediaKind::image:
        break;
    }
    if (hasPixelSize(item))
        return LibraryFormat::pixels(QSizeF(double(*item.pixelWidth), double(*item.pixelHeight)));
    return LibraryItems::kindWord(item);
}

QString accessibleLabel(const LibraryItem &item, const QString &when)
{
    // The label grows outwards from the kind and time: a given name goes in front, a note behind,
    // as in "Name, kind, when, note: text".
    QString label = LibraryItems::kindWord(item) + QStringLiteral(", ") + when;
    if (const std::optional<QString> name = LibraryItems::givenName(item))
        label = *name + QStringLiteral(", ") + label;
    if (item.note)
        label += QStringLiteral(", note: ") + *item.note;
    return label;
}

QString noResults(LibraryFilter filter, const QString &query)
{
    // A query outranks the filter: "cat" under gifs gives "No GIFs match “cat”." The "yet"
    // messages are kept for an empty query.
    if (!query.isEmpty())
        return QStringLiteral("No ") + noun(filter) + QStringLiteral(" match “") + query + QStringLiteral("”.");
    switch (filter) {
    case LibraryFilter::all:
        return QStringLiteral("No captures yet.");
    case LibraryFilter::screenshots:
        return QStringLiteral("No screenshots yet.");
    case LibraryFilter::scrolling:
        return QStringLiteral("No scrolling captures yet.");
    case LibraryFilter::recordings:
        return QStringLiteral("No recordings yet.");
    case LibraryFilter::gifs:
        return QStringLiteral("No GIFs yet.");
    case LibraryFilter::withText:
        return QStringLiteral("No captures with recognised text yet.");
    }
    return QStringLiteral("No captures yet.");
}

bool offersSearchAll(LibraryFilter filter, const QString &query)
{
    // Under the all filter there is nothing wider to search, so the offer would change nothing.
    return !query.isEmpty() && filter != LibraryFilter::all;
}

QString emptyHint(const std::optional<QString> &areaShortcut)
{
    const QString stays = QStringLiteral("Everything you capture stays in this library, on this computer.");
    if (!areaShortcut || areaShortcut->isEmpty())
        return stays;
    return QStringLiteral("Press ") + *areaShortcut + QStringLiteral(" to capture an area. ") + stays;
}

QString subtitle(int selected, int total)
{
    // A single selected item is not announced: 1 of 12 reads "12 items", while 3 of 12 reads "3 of
    // 12 selected".
    if (selected >= 2)
        return QStringLiteral("%1 of %2 selected").arg(selected).arg(total);
    if (total == 1)
        return QStringLiteral("1 item");
    return QStringLiteral("%1 items").arg(total);
}

} // namespace LibraryViewTexts
