#pragma once

#include "Framewright/Services/ScreenshotSearchController.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUuid>

#include <optional>

// The pure parts of the search flow: what a failed search leaves on the capture's views, and where
// the floating panel goes.
namespace SearchOutcomes {

// The outcome of a failure of the model run or the download (never of a cancel).
ScreenshotSearchController::Outcome forFailure(const SearchFailure &failure, const std::optional<QUuid> &sourceID);
// The outcome when no browser opened the result page.
ScreenshotSearchController::Outcome browserFailed(const std::optional<QUuid> &sourceID);

// The typed words were refused, or the browser did not open after them.
QString wordsRefused();
QString browserNotOpened();

// The panel's top-left corner, in Qt's space (y down): centred on `centre`, kept inside `area`; when
// the panel is wider or taller than the area, its right and top edges meet the area's.
QPoint panelOrigin(const QRect &area, const QPoint &centre, const QSize &size);

} // namespace SearchOutcomes
