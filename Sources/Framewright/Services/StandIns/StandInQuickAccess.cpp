#include "Framewright/Services/StandIns/StandInQuickAccess.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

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
