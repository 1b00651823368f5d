#include "Framewright/Services/StandIns/StandInQuickAccess.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

void StandInQuickAccessController::closeAll()
{
    m_journal.record(QStringLiteral("quickAccess.closeAll"));
}

bool StandInQuickAccessController::restoreLast(LibraryController &)
{
    m_journal.record(QStringLiteral("quickAccess.restoreLast"));
    return restoreAnswer;
}

std::optional<QuickAccessController::Saved> StandInQuickAccessController::saveAll()
{
    m_journal.record(QStringLiteral("quickAccess.saveAll"));
    return saveAnswer;
}

void StandInQuickAccessController::toggleHidden()
{
    m_journal.record(QStringLiteral("quickAccess.toggleHidden"));
}
