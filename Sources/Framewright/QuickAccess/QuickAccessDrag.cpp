/*
 * Builds the data for a drag of one card or of the whole group, preferring file URLs to image
 * data.
 */
#include "Framewright/QuickAccess/QuickAccessDrag.h"

#include <QMimeData>

namespace QuickAccessDragData {

// The caller owns the result, which is empty when there is neither a local file nor an image.
QMimeData *single(const QUrl &fileURL, const QImage &image)
{
    auto *data = new QMimeData;
    if (fileURL.isValid() && fileURL.isLocalFile())
        data->setUrls({ fileURL });
    else if (!image.isNull())
        data->setImageData(image);
    return data;
}

QMimeData *group(const QuickAccessGroupDrag &group)
{
    auto *data = new QMimeData;
    if (!group.files.isEmpty())
        data->setUrls(group.files);
    else if (!group.images.isEmpty() && !group.images.first().isNull())
        data->setImageData(group.images.first());
    return data;
}

} // namespace QuickAccessDragData
