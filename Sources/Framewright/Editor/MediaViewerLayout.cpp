#include "Framewright/Editor/MediaViewerLayout.h"

#include "Framewright/Editor/RelativeDate.h"
#include "FramewrightCore/Library/LibraryFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace MediaViewerLayout {

QSizeF mediaSize(LibraryMediaKind kind, const std::optional<QSize> &pixelSize, qreal screenScale)
{
    if (!pixelSize || pixelSize->width() <= 0 || pixelSize->height() <= 0)
        return QSizeF(1280, 720);
    if (kind == LibraryMediaKind::gif || screenScale <= 0)
        return QSizeF(*pixelSize);
    return QSizeF(*pixelSize) / screenScale;
}

QRect frame(const QRect &bounds, const QSizeF &aspect)
{
    const QRect inside = bounds.adjusted(margin, margin, -margin, -margin);
    if (inside.isEmpty() || aspect.isEmpty())
        return {};
    const double scale = std::min(inside.width() / aspect.width(), inside.height() / aspect.height());
    const int width = int(std::lround(aspect.width() * scale));
    const int height = int(std::lround(aspect.height() * scale));
    const QPointF centre = QRectF(inside).center();
    return QRect(
        int(std::lround(centre.x() - width / 2.0)), int(std::lround(centre.y() - height / 2.0)), width, height);
}

QSize contentSize(const QSizeF &media, int chrome, const std::optional<QSize> &available)
{
    const double room = largestContent.height() - chrome - 2 * margin;
    const double scale
        = std::min({ 1.0, (largestContent.width() - 2 * margin) / media.width(), room / media.height() });
    int width = std::max(int(std::lround(media.width() * scale + 2 * margin)), minimumContent.width());
    int height = std::max(chrome + int(std::lround(media.height() * scale + 2 * margin)), minimumContent.height());
    if (available) {
        width = std::min(width, available->width());
        height = std::min(height, available->height());
    }
    return QSize(width, height);
}

QString subtitle(const QDateTime &createdAt, bool wide, const std::optional<double> &duration,
    const std::optional<QSize> &pixelSize, bool isGif)
{
    QStringList parts;
    if (wide && createdAt.isValid())
        parts.append(RelativeDate::text(createdAt));
    if (duration)
        parts.append(LibraryFormat::duration(*duration));
    if (pixelSize)
        parts.append(LibraryFormat::pixels(QSizeF(*pixelSize)));
    if (isGif)
        parts.append(QStringLiteral("Loops"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace MediaViewerLayout
