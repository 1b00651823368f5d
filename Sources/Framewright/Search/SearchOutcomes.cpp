/*
 * Turns failures of the search into a long and a short text for a capture, words two messages
 * about typed words and the browser, and finds the panel's corner. It keeps no state, so its
 * functions can be called in any order.
 */
#include "Framewright/Search/SearchOutcomes.h"

#include "FramewrightCore/Layout/PopupPlacement.h"

namespace SearchOutcomes {

ScreenshotSearchController::Outcome forFailure(const SearchFailure &failure, const std::optional<QUuid> &sourceID)
{
    const auto outcome = [&sourceID](const char *message, const char *shortText) {
        return ScreenshotSearchController::Outcome { sourceID, QString::fromUtf8(message),
            QString::fromUtf8(shortText) };
    };
    // Four different causes share one text, since for the user each means that the picture gave no
    // usable words. The tests run from here down and the first match decides.
    if (failure.kind == SearchFailure::Kind::invalidQuery || failure.kind == SearchFailure::Kind::decoding
        || failure.is(LocalSearchError::recognition) || failure.is(LocalSearchError::outputLimit))
        return outcome("Nothing recognised", "No match");
    if (failure.is(LocalSearchError::download) || failure.is(LocalSearchError::integrity))
        return outcome("Download failed", "Failed");
    // What is missing is named: no download or retry mends it.
    if (failure.is(LocalSearchError::missingRuntime))
        return outcome("Engine not installed", "Missing");
    if (failure.is(LocalSearchError::timeout))
        return outcome("Took too long", "Too slow");
    // Takes whatever matched nothing above, so a newly added error still gets an outcome.
    return outcome("Search failed", "Failed");
}

ScreenshotSearchController::Outcome browserFailed(const std::optional<QUuid> &sourceID)
{
    return { sourceID, QStringLiteral("No browser opened"), QStringLiteral("Failed") };
}

QString wordsRefused()
{
    return QStringLiteral("Use 2 to 180 characters, without web addresses or search operators.");
}

QString browserNotOpened()
{
    return QStringLiteral("Your default browser could not be opened. Check it in your desktop's settings.");
}

QPoint panelOrigin(const QRect &area, const QPoint &centre, const QSize &size)
{
    return PopupPlacement::centredOn(centre, size, area).topLeft();
}

} // namespace SearchOutcomes
