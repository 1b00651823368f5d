#pragma once

#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Services/SettingsController.h"

class StandInJournal;

// Stand-ins of the settings window and the screenshot search.
class StandInSettingsController : public SettingsController
{
public:
    explicit StandInSettingsController(StandInJournal &journal) : m_journal(journal) { }
    void show(std::optional<SettingsPane> pane) override;

private:
    StandInJournal &m_journal;
};

class StandInScreenshotSearchController : public ScreenshotSearchController
{
public:
    explicit StandInScreenshotSearchController(StandInJournal &journal) : m_journal(journal) { }
    void cancel() override;

private:
    StandInJournal &m_journal;
};
