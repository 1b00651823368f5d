#pragma once

#include "Framewright/Services/LibraryController.h"

#include "Platform/Media/MediaReader.h"

#include <QTest>

#include <optional>

// The library answers changes from its writer thread; these wait for the answer. None when no
// answer came within the deadline.
inline std::optional<bool> trashAndWait(LibraryController &library, const LibraryItem &item, int timeout = 10000)
{
    std::optional<bool> trashed;
    library.moveToTrash(item, [&trashed](bool done) { trashed = done; });
    (void)QTest::qWaitFor([&trashed] { return trashed.has_value(); }, timeout);
    return trashed;
}

// A Save As answered by the library: whether the answer came, and the path it wrote.
struct SaveAsAnswer
{
    bool came = false;
    std::optional<QString> path;
};

inline SaveAsAnswer saveAsAndWait(LibraryController &library, const LibraryItem &item, int timeout = 10000)
{
    SaveAsAnswer answer;
    library.askToSave(item, [&answer](const std::optional<QString> &path) {
        answer.came = true;
        answer.path = path;
    });
    (void)QTest::qWaitFor([&answer] { return answer.came; }, timeout);
    return answer;
}

inline SaveAsAnswer saveImageAsAndWait(LibraryController &library, const QImage &image, qreal pixelsPerPoint,
    const std::optional<LibraryItem> &item = std::nullopt, int timeout = 30000)
{
    SaveAsAnswer answer;
    library.askToSave(
        image, QDateTime::currentDateTime(), pixelsPerPoint, item, [&answer](const std::optional<QString> &path) {
            answer.came = true;
            answer.path = path;
        });
    (void)QTest::qWaitFor([&answer] { return answer.came; }, timeout);
    return answer;
}

// The named file the library makes for a drag or a paste of the item; an error when none came within
// the deadline.
inline LibraryResult<QString> namedFileAndWait(LibraryController &library, const LibraryItem &item, int timeout = 10000)
{
    std::optional<LibraryResult<QString>> named;
    library.namedFilesForTransfer({ item }, [&named](const QList<LibraryResult<QString>> &files) {
        if (!files.isEmpty())
            named = files.constFirst();
    });
    (void)QTest::qWaitFor([&named] { return named.has_value(); }, timeout);
    return named.value_or(LibraryResult<QString>(LibraryStoreError::fileSystem(QStringLiteral("No answer came."))));
}

// A stored picture as it is on disk, read here: tests may wait on the disk.
inline QImage storedImage(const LibraryRecords &library, const LibraryItem &item)
{
    return MediaReader::readImage(library.filePath(item));
}

// A picture exported into the export folder by the library's writer; the path written, or nothing
// after the alert (or when no answer came within the deadline).
inline std::optional<QString> exportImageAndWait(LibraryExporting &library, const QImage &image,
    const QDateTime &createdAt, const std::optional<LibraryItem> &item, int timeout = 10000)
{
    SaveAsAnswer answer;
    library.exportImageInBackground(image, {}, createdAt, item, [&answer](const std::optional<QString> &path) {
        answer.came = true;
        answer.path = path;
    });
    (void)QTest::qWaitFor([&answer] { return answer.came; }, timeout);
    return answer.path;
}

// A stored item copied into the export folder and announced, by the library's writer.
inline std::optional<QString> saveToExportFolderAndWait(
    LibraryExporting &library, const LibraryItem &item, int timeout = 10000)
{
    SaveAsAnswer answer;
    library.exportFileInBackground(item, true, [&answer](const std::optional<QString> &path) {
        answer.came = true;
        answer.path = path;
    });
    (void)QTest::qWaitFor([&answer] { return answer.came; }, timeout);
    return answer.path;
}
