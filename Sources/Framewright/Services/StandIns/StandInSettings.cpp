#include "Framewright/Services/StandIns/StandInSettings.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

void StandInSetupWindowController::show(std::function<void()> tryIt)
{
    tryItNow = std::move(tryIt);
    m_journal.record(QStringLiteral("setup.show"));
}

void StandInScreenshotSearchController::cancel()
{
    m_journal.record(QStringLiteral("search.cancel"));
}
