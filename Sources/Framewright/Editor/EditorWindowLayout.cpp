#include "Framewright/Editor/EditorWindowLayout.h"

#include <algorithm>
#include <cmath>

namespace EditorWindowLayout {

QSizeF pointSize(const QSize &pixelSize, std::optional<double> screenScale)
{
    const double scale = screenScale && *screenScale > 0 ? *screenScale : 2.0;
    return QSizeF(pixelSize.width() / scale, pixelSize.height() / scale);
}

int minimumWidth(ToolbarLook look)
{
    // The widths at which every item of the look's toolbar shows.
    switch (look) {
    case ToolbarLook::iconAndText:
        return 1140;
    case ToolbarLook::iconOnly:
        return 1110;
    case ToolbarLook::textOnly:
        return 1540;
    }
    return 1110;
}

QSize fittedContentSize(
    const QSizeF &imageSize, double chrome, ToolbarLook look, const std::optional<QSizeF> &visibleArea)
{
    const double w = std::max(imageSize.width(), 1.0);
    const double h = std::max(imageSize.height(), 1.0);
    const double scale = std::min({ 1200.0 / w, (820.0 - chrome - 80.0) / h, 1.0 });
    const int width = std::max(minimumWidth(look), int(std::round(w * scale + 80)));
    const int height = std::max(minimumSize.height(), int(std::round(chrome + std::round(h * scale + 80))));
    if (!visibleArea)
        return { width, height };
    return { std::min(width, int(visibleArea->width())), std::min(height, int(visibleArea->height())) };
}

QString kindTitle(const std::optional<LibraryItem> &item)
{
    if (!item || !item->source)
        return QStringLiteral("Screenshot");
    switch (*item->source) {
    case LibraryCaptureSource::clipboard:
    case LibraryCaptureSource::file:
        return QStringLiteral("Image");
    case LibraryCaptureSource::window:
        return QStringLiteral("Window");
    case LibraryCaptureSource::scrolling:
        return QStringLiteral("Scrolling");
    default:
        return QStringLiteral("Screenshot");
    }
}

QString kindNoun(const std::optional<LibraryItem> &item)
{
    if (!item || !item->source)
        return QStringLiteral("screenshot");
    switch (*item->source) {
    case LibraryCaptureSource::clipboard:
    case LibraryCaptureSource::file:
        return QStringLiteral("image");
    case LibraryCaptureSource::window:
        return QStringLiteral("window screenshot");
    case LibraryCaptureSource::scrolling:
        return QStringLiteral("scrolling capture");
    default:
        return QStringLiteral("screenshot");
    }
}

bool startsDrag(const QPointF &pressedAt, const QPointF &now)
{
    return std::hypot(now.x() - pressedAt.x(), now.y() - pressedAt.y()) > 3.0;
}

QSize dragImageSize(const QSize &pixelSize)
{
    const double s = 220.0 / std::max({ pixelSize.width(), pixelSize.height(), 1 });
    return { int(std::round(s * pixelSize.width())), int(std::round(s * pixelSize.height())) };
}

} // namespace EditorWindowLayout
