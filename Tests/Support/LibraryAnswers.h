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
