#include "Framewright/Services/StandIns/StandInSettings.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

void StandInScreenshotSearchController::cancel()
{
    m_journal.record(QStringLiteral("search.cancel"));
}
