#pragma once

#include "Framewright/Design/ToolbarLook.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// The sums behind the editor window's size, titles and drag-out, apart from any widget.
namespace EditorWindowLayout {

inline constexpr int bottomBarHeight = 52;
inline constexpr QSize minimumSize { 640, 420 };

// The picture's size in points on a screen of the given scale (2 when there is no screen).
QSizeF pointSize(const QSize &pixelSize, std::optional<double> screenScale);
// The narrowest window that shows the whole toolbar of a look.
int minimumWidth(ToolbarLook look);

// The window's first content size for an image of imageSize points: the image at most 1200 points
// wide and the window about 820 points tall, at least the look's width and 420 tall, and never beyond
// the screen's visible area when there is a screen. chrome is the height above and below the picture
// that the window itself takes (title and toolbar, bottom bar, note strip).
QSize fittedContentSize(
    const QSizeF &imageSize, double chrome, ToolbarLook look, const std::optional<QSizeF> &visibleArea);

// "Image", "Window", "Scrolling" or "Screenshot" (also without an item or a source).
QString kindTitle(const std::optional<LibraryItem> &item);
// What the close prompt calls the picture: "image", "window screenshot", "scrolling capture", "screenshot".
QString kindNoun(const std::optional<LibraryItem> &item);

// Whether a press that moved from one point to another (in points) starts a drag: more than 3 points.
bool startsDrag(const QPointF &pressedAt, const QPointF &now);
// The drag picture: its longer side 220 points, whatever the capture's size.
QSize dragImageSize(const QSize &pixelSize);

} // namespace EditorWindowLayout
