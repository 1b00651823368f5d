#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// One entry of the on-screen window list, in the window list's global space: origin at the top left
// of the primary display, y growing downwards.
struct CaptureAppWindow
{
    QRectF frame;
    int layer = 0; // 0 is the layer of ordinary application windows
    double alpha = 1.0;
    qint32 ownerPID = 0;
    std::optional<QString> title;

    // Frames compare exactly as rectangles (after normalising), not with QRectF's fuzzy comparison.
    friend bool operator==(const CaptureAppWindow &a, const CaptureAppWindow &b);
};

// Picks, from the front-to-back list of on-screen windows (desktop elements left out), the window
// that a captured area or display came from. `excluding` is the program's own process, whose panels
// never count. Both functions answer one of the given entries unchanged, or none.
namespace CaptureAppMatch {

// The window that shows most of the area: a 7 × 7 grid of sample points is credited to the front-most
// candidate containing each point; the leader wins with at least 20 of the 49 points.
std::optional<CaptureAppWindow> windowForArea(
    const QRectF &area, const QList<CaptureAppWindow> &windows, qint32 excluding);

// The window of a whole-display capture: the frontmost application's first candidate window on the
// display when there is one (and it is not the program itself), otherwise the vote of windowForArea.
std::optional<CaptureAppWindow> windowForScreen(
    const QRectF &screen, std::optional<qint32> frontmostPID, const QList<CaptureAppWindow> &windows, qint32 excluding);

} // namespace CaptureAppMatch
