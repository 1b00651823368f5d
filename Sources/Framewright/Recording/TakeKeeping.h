#pragma once

#include "FramewrightCore/Naming/CaptureFileName.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

#include <functional>
#include <optional>

// Where a take keeps a file nobody took: its name, by the date or by what it shows (read through
// MediaTitleReading), and the copy into the export folder.
class TakeKeeping
{
public:
    virtual ~TakeKeeping() = default;

    // Whether the user names captures by their content.
    virtual bool namingByContent() = 0;
    // Copies the file into the export folder away from this thread; done runs on this thread with the
    // path written, or nothing after the failure was reported.
    virtual void exportFile(const QString &path, const QDateTime &createdAt, const CaptureFileName &name,
        std::function<void(std::optional<QString>)> done)
        = 0;
};
