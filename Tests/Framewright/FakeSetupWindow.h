#pragma once

#include "Framewright/Services/AppServices.h"
#include "Framewright/Services/SetupWindowController.h"
#include "Framewright/Services/StandIns/StandInJournal.h"

#include <memory>

// Records each show of the setup window in the journal and keeps the try-it closure of the last one,
// so that a test can press the button.
class FakeSetupWindow : public SetupWindowController
{
public:
    std::function<void()> tryItNow;

    explicit FakeSetupWindow(StandInJournal &journal) : m_journal(journal) { }
    void show(std::function<void()> tryIt) override
    {
        tryItNow = std::move(tryIt);
        m_journal.record(QStringLiteral("setup.show"));
    }

    // The stand-in services with this fake in the setup window's place.
    static AppServices withFake(AppServices services, StandInJournal &journal)
    {
        services.setup = std::make_unique<FakeSetupWindow>(journal);
        return services;
    }

private:
    StandInJournal &m_journal;
};
