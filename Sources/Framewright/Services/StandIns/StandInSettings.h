#pragma once

#include "Framewright/Services/ScreenshotSearchController.h"

class StandInJournal;

// Stand-in of the screenshot search.
class StandInScreenshotSearchController : public ScreenshotSearchController
{
public:
    explicit StandInScreenshotSearchController(StandInJournal &journal) : m_journal(journal) { }
    void cancel() override;

private:
    StandInJournal &m_journal;
};
