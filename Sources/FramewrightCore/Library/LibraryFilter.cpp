#include "FramewrightCore/Library/LibraryFilter.h"

namespace LibraryFilters {

const QList<LibraryFilter> &allCases()
{
    static const QList<LibraryFilter> cases { LibraryFilter::all, LibraryFilter::screenshots, LibraryFilter::scrolling,
        LibraryFilter::recordings, LibraryFilter::gifs, LibraryFilter::withText };
    return cases;
}

QString rawValue(LibraryFilter filter)
{
    switch (filter) {
    case LibraryFilter::all:
        return QStringLiteral("all");
    case LibraryFilter::screenshots:
        return QStringLiteral("screenshots");
    case LibraryFilter::scrolling:
        return QStringLiteral("scrolling");
    case LibraryFilter::recordings:
        return QStringLiteral("recordings");
    case LibraryFilter::gifs:
        return QStringLiteral("gifs");
    case LibraryFilter::withText:
        return QStringLiteral("withText");
    }
    return {};
}

std::optional<LibraryFilter> fromRawValue(QStringView raw)
{
    for (LibraryFilter filter : allCases()) {
        if (rawValue(filter) == raw)
            return filter;
    }
    return std::nullopt;
}

QString title(LibraryFilter filter)
{
    switch (filter) {
    case LibraryFilter::all:
        return QStringLiteral("All Captures");
    case LibraryFilter::screenshots:
        return QStringLiteral("Screenshots");
    case LibraryFilter::scrolling:
        return QStringLiteral("Scrolling");
    case LibraryFilter::recordings:
        return QStringLiteral("Recordings");
    case LibraryFilter::gifs:
        return QStringLiteral("GIFs");
    case LibraryFilter::withText:
        return QStringLiteral("With Text");
    }
    return {};
}

QString symbol(LibraryFilter filter)
{
    switch (filter) {
    case LibraryFilter::all:
        return QStringLiteral("square.grid.2x2");
    case LibraryFilter::screenshots:
        return QStringLiteral("photo");
    case LibraryFilter::scrolling:
        return QStringLiteral("arrow.down.doc");
    case LibraryFilter::recordings:
        return QStringLiteral("video");
    case LibraryFilter::gifs:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case LibraryFilter::withText:
        return QStringLiteral("text.alignleft");
    }
    return {};
}

bool passes(LibraryFilter filter, const LibraryItem &item)
{
    const bool scrolled = item.source == LibraryCaptureSource::scrolling;
    switch (filter) {
    case LibraryFilter::all:
        return true;
    case LibraryFilter::screenshots:
        return item.kind == LibraryMediaKind::image && !scrolled;
    case LibraryFilter::scrolling:
        return scrolled;
    case LibraryFilter::recordings:
        return item.kind == LibraryMediaKind::movie;
    case LibraryFilter::gifs:
        return item.kind == LibraryMediaKind::gif;
    case LibraryFilter::withText:
        return LibraryItems::hasText(item);
    }
    return false;
}

} // namespace LibraryFilters

namespace LibraryItems {

bool hasText(const LibraryItem &item)
{
    return item.ocrText && !item.ocrText->trimmed().isEmpty();
}

QString kindWord(const LibraryItem &item)
{
    switch (item.kind) {
    case LibraryMediaKind::movie:
        return QStringLiteral("Recording");
    case LibraryMediaKind::gif:
        return QStringLiteral("GIF");
    case LibraryMediaKind::image:
        break;
    }
    switch (item.source.value_or(LibraryCaptureSource::area)) {
    case LibraryCaptureSource::text:
        return QStringLiteral("Text capture");
    case LibraryCaptureSource::scrolling:
        return QStringLiteral("Scrolling capture");
    case LibraryCaptureSource::window:
        return QStringLiteral("Window");
    default:
        return QStringLiteral("Screenshot");
    }
}

std::optional<QString> givenName(const LibraryItem &item)
{
    if (!item.captureFileName || item.captureFileName->origin != CaptureFileName::Origin::manual
        || item.captureFileName->stem.trimmed().isEmpty())
        return std::nullopt;
    return item.captureFileName->stem;
}

QString title(const LibraryItem &item)
{
    return givenName(item).value_or(kindWord(item));
}

std::optional<QString> sourceTitle(const LibraryItem &item)
{
    if (!item.source)
        return std::nullopt;
    switch (*item.source) {
    case LibraryCaptureSource::area:
        return QStringLiteral("Capture Area");
    case LibraryCaptureSource::window:
        return QStringLiteral("Capture Window");
    case LibraryCaptureSource::fullscreen:
        return QStringLiteral("Capture Full Screen");
    case LibraryCaptureSource::scrolling:
        return QStringLiteral("Scrolling Capture");
    case LibraryCaptureSource::text:
        return QStringLiteral("Capture Text");
    case LibraryCaptureSource::pin:
        return QStringLiteral("Pin to Screen");
    case LibraryCaptureSource::timer:
        return QStringLiteral("Self-Timer Capture");
    case LibraryCaptureSource::clipboard:
        return QStringLiteral("Clipboard");
    case LibraryCaptureSource::file:
        return QStringLiteral("Opened file");
    case LibraryCaptureSource::recording:
        return QStringLiteral("Record Screen");
    }
    return std::nullopt;
}

} // namespace LibraryItems
