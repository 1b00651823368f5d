#pragma once

#include "Framewright/Services/LibraryChanges.h"
#include "Framewright/Services/LibraryCopying.h"
#include "Framewright/Services/LibraryEditing.h"
#include "Framewright/Services/LibraryExporting.h"
#include "Framewright/Services/LibraryPresenting.h"
#include "Framewright/Services/LibraryRecords.h"
#include "Framewright/Services/LibraryStoring.h"
#include "Framewright/Services/LibraryText.h"

#include <QDeadlineTimer>

// The whole library as the composition root holds it: every part a consumer may depend on. A consumer
// names only the parts it uses (LibraryFacets); the change signals come from the records, with the
// library as sender. Every operation that needs the stored state looks the record up by its
// identifier among the known records; a stored file's path comes only from filePath. GUI thread only.
class LibraryController : public LibraryRecords,
                          public LibraryStoring,
                          public LibraryExporting,
                          public LibraryCopying,
                          public LibraryText,
                          public LibraryEditing,
                          public LibraryChanges,
                          public LibraryPresenting
{
    Q_OBJECT

public:
    explicit LibraryController(QObject *parent = nullptr) : LibraryRecords(parent) { }

    void finishPendingWrites(QDeadlineTimer deadline) override
    {
        (void)deadline;
        Q_EMIT finishingWrites();
    }
};
