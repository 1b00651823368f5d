#pragma once

#include "FramewrightCore/Concurrency/PreparedValue.h"

#include <QImage>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;

// The payload of a drag of all the cards at once, built by the stack's controller.
struct QuickAccessGroupDrag
{
    QList<QUrl> files; // one per card with a file, in stack order
    QList<QImage> images; // the cards' pictures, in stack order
    std::function<void()> dropped; // run once when a receiver accepted the drop
};

// What a drag carries is asked for when the button goes down and made on the library's writer; these
// answer once it is made, on the GUI thread.
using QuickAccessFileSource = PreparedValue<QUrl>::Prepare;
using QuickAccessGroupSource = PreparedValue<std::optional<QuickAccessGroupDrag>>::Prepare;

namespace QuickAccessDragData {

// What a drag of one card carries: the file when there is one (receivers get its URL), else the
// picture itself.
QMimeData *single(const QUrl &fileURL, const QImage &image);
// All the cards' files; the first picture when no card has a file.
QMimeData *group(const QuickAccessGroupDrag &group);

} // namespace QuickAccessDragData
