#pragma once

// Fakes of the update services for the shell's tests: they record each call in the journal, and no
// update is ever found unless a test sets the state. Header only.

#include "Framewright/App/AppServices.h"
#include "Framewright/Services/UpdateAnnouncer.h"
#include "Framewright/Services/UpdateController.h"
#include "Framewright/Services/WhatsNewWindow.h"
#include "Framewright/StandIns/StandInJournal.h"

class FakeUpdateController : public UpdateController
{
public:
    std::optional<Notes> offeredNotes;

    explicit FakeUpdateController(StandInJournal &journal) : m_journal(journal) { }

    State state() const override { return m_state; }
    std::optional<Notes> notes() const override { return offeredNotes; }
    void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }
    void checkForUpdates() override { m_journal.record(QStringLiteral("updates.checkForUpdates")); }
    void installNow() override { m_journal.record(QStringLiteral("updates.installNow")); }
    void start() override { m_journal.record(QStringLiteral("updates.start")); }

    // Changes the state and reports the change.
    void setState(const State &state)
    {
        m_state = state;
        if (m_onChange)
            m_onChange();
    }

private:
    StandInJournal &m_journal;
    State m_state;
    std::function<void()> m_onChange;
};

class FakeUpdateAnnouncer : public UpdateAnnouncer
{
public:
    std::function<bool()> isCapturing;
    std::function<bool()> holdsWork;

    explicit FakeUpdateAnnouncer(StandInJournal &journal) : m_journal(journal) { }
    void start(std::function<bool()> capturing, std::function<bool()> work) override
    {
        isCapturing = std::move(capturing);
        holdsWork = std::move(work);
        m_journal.record(QStringLiteral("announcer.start"));
    }

private:
    StandInJournal &m_journal;
};

class FakeWhatsNewWindow : public WhatsNewWindow
{
public:
    explicit FakeWhatsNewWindow(StandInJournal &journal) : m_journal(journal) { }
    void show() override { m_journal.record(QStringLiteral("whatsNew.show")); }
    void showIfNeeded() override { m_journal.record(QStringLiteral("whatsNew.showIfNeeded")); }

private:
    StandInJournal &m_journal;
};

// Fills the update slots that are still empty with the fakes.
inline AppServices withFakeUpdates(AppServices services, StandInJournal &journal)
{
    if (!services.updates)
        services.updates = std::make_unique<FakeUpdateController>(journal);
    if (!services.updateAnnouncer)
        services.updateAnnouncer = std::make_unique<FakeUpdateAnnouncer>(journal);
    if (!services.whatsNew)
        services.whatsNew = std::make_unique<FakeWhatsNewWindow>(journal);
    return services;
}
