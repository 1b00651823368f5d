#pragma once

#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Services/SetupWindowController.h"

class StandInJournal;

// Stand-ins of the setup window and the screenshot search.
class StandInSetupWindowController : public SetupWindowController
{
public:
    // The try-it closure of the last show, so that a test can press the button.
    std::function<void()> tryItNow;

    explicit StandInSetupWindowController(StandInJournal &journal) : m_journal(journal) { }
    void show(std::function<void()> tryIt) override;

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
