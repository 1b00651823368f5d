#pragma once

#include "FramewrightCore/Imaging/ImageFormat.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Storage/ExportJob.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// Writing captures out of the library: into the export folder, or where the user chooses. A path
// answered is where a file was written; nothing means cancelled or failed, and a failure has been
// reported. GUI thread only, apart from the work it hands out.
class LibraryExporting
{
public:
    // The export folder: "exportDirectory" when set, else Pictures/Screenshots.
    virtual QString exportDirectory() const = 0;
    // The stored screenshot format, read afresh.
    virtual ImageFormat screenshotFormat() const = 0;
    // The file name an export of the item (or of a loose picture) takes, with the extension.
    virtual QString exportName(const std::optional<LibraryItem> &item, const QString &extension, bool edited) const = 0;
    // A picture encoded in the stored format and written into the export folder away from this
    // thread; done runs on this thread with the path written, or nothing after the alert.
    virtual void exportImageInBackground(const QImage &image, const QByteArray &png, const QDateTime &createdAt,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done)
        = 0;
    // A stored item's file copied into the export folder, announced or not, away from this thread;
    // done runs on this thread with the path written, or nothing after the alert.
    virtual void exportFileInBackground(
        const LibraryItem &item, bool announce, std::function<void(std::optional<QString>)> done)
        = 0;
    // Several files into the export folder (read now, with the stored screenshot format) on the
    // library's writer, after every change queued before them, one after the other. Nothing is
    // alerted: done runs on this thread with one result per job, in order, and the caller words the
    // failures for what it was doing.
    virtual void exportBatchInBackground(QList<ExportJob> jobs, std::function<void(const ExportResults &)> done) = 0;
    // Save As with a format choice: the user chooses here, the file is written on the library's writer,
    // and done runs on this thread with the path written, or nothing (cancelled, or failed and alerted).
    virtual void askToSave(const QImage &image, const QDateTime &createdAt, qreal pixelsPerPoint,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done = {})
        = 0;
    // Saves a copy of a stored item where the user chooses, as above.
    virtual void askToSave(const LibraryItem &item, std::function<void(std::optional<QString>)> done = {}) = 0;

protected:
    ~LibraryExporting() = default;
};
