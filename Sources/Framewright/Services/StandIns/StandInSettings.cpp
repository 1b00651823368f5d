#include "Framewright/Services/StandIns/StandInSettings.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

namespace {

QString paneName(std::optional<SettingsPane> pane)
{
    if (!pane)
        return QStringLiteral("last");
    switch (*pane) {
    case SettingsPane::general:
        return QStringLiteral("general");
    case SettingsPane::screenshots:
        return QStringLiteral("screenshots");
    case SettingsPane::quickAccess:
        return QStringLiteral("quickAccess");
    case SettingsPane::recording:
        return QStringLiteral("recording");
    case SettingsPane::shortcuts:
        return QStringLiteral("shortcuts");
    case SettingsPane::about:
        return QStringLiteral("about");
    }
    return {};
}

} // namespace

void StandInSettingsController::show(std::optional<SettingsPane> pane)
{
    m_journal.record(QStringLiteral("settings.show %1").arg(paneName(pane)));
}

void StandInScreenshotSearchController::cancel()
{
    m_journal.record(QStringLiteral("search.cancel"));
}
