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

void StandInPinController::setAllHidden(bool hide)
{
    hidden = hide;
    m_journal.record(QStringLiteral("pins.setAllHidden %1").arg(hide ? 1 : 0));
}

void StandInPinController::closeAll()
{
    pins = 0;
    m_journal.record(QStringLiteral("pins.closeAll"));
}
