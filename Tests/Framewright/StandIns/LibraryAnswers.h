#pragma once

#include "Framewright/Services/LibraryController.h"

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
