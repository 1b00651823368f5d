#include "Framewright/Services/StandIns/StandInUpdates.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

void StandInUpdateController::checkForUpdates()
{
    m_journal.record(QStringLiteral("updates.checkForUpdates"));
}

void StandInUpdateController::installNow()
{
    m_journal.record(QStringLiteral("updates.installNow"));
}

void StandInUpdateController::start()
{
    m_journal.record(QStringLiteral("updates.start"));
}

void StandInUpdateController::setState(const State &state)
{
    m_state = state;
    if (m_onChange)
        m_onChange();
}

void StandInUpdateAnnouncer::start(std::function<bool()> capturing, std::function<bool()> work)
{
    isCapturing = std::move(capturing);
    holdsWork = std::move(work);
    m_journal.record(QStringLiteral("announcer.start"));
}

void StandInWhatsNewWindow::show()
{
    m_journal.record(QStringLiteral("whatsNew.show"));
}

void StandInWhatsNewWindow::showIfNeeded()
{
    m_journal.record(QStringLiteral("whatsNew.showIfNeeded"));
}
