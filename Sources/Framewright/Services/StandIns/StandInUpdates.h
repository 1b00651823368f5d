#pragma once

#include "Framewright/Services/UpdateAnnouncer.h"
#include "Framewright/Services/UpdateController.h"
#include "Framewright/Services/WhatsNewWindow.h"

class StandInJournal;

// Stand-ins of the updates: no update is ever found unless a test sets the state.
class StandInUpdateController : public UpdateController
{
public:
    std::optional<Notes> offeredNotes;

    explicit StandInUpdateController(StandInJournal &journal) : m_journal(journal) { }

    State state() const override { return m_state; }
    std::optional<Notes> notes() const override { return offeredNotes; }
    void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }
    void checkForUpdates() override;
    void installNow() override;
    void start() override;

    // Changes the state and reports the change.
    void setState(const State &state);

private:
    StandInJournal &m_journal;
    State m_state;
    std::function<void()> m_onChange;
};

class StandInUpdateAnnouncer : public UpdateAnnouncer
{
public:
    std::function<bool()> isCapturing;
    std::function<bool()> holdsWork;

    explicit StandInUpdateAnnouncer(StandInJournal &journal) : m_journal(journal) { }
    void start(std::function<bool()> capturing, std::function<bool()> work) override;

private:
    StandInJournal &m_journal;
};

class StandInWhatsNewWindow : public WhatsNewWindow
{
public:
    explicit StandInWhatsNewWindow(StandInJournal &journal) : m_journal(journal) { }
    void show() override;
    void showIfNeeded() override;

private:
    StandInJournal &m_journal;
};
