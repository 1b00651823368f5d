#pragma once

#include "Framewright/Services/AppServices.h"
#include "Framewright/Services/EditorWindows.h"
#include "Framewright/Services/QuickAccessController.h"
#include "Framewright/Services/SettingsController.h"
#include "Framewright/Services/SetupWindowController.h"
#include "Framewright/Services/StandIns/StandInJournal.h"
#include "Framewright/Settings/SettingsPanes.h"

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

private:
    StandInJournal &m_journal;
};

// The settings window as the delegate sees it: each show is noted as "settings.show <pane>".
class FakeSettingsController : public SettingsController
{
public:
    explicit FakeSettingsController(StandInJournal &journal) : m_journal(journal) { }
    void show(std::optional<SettingsPane> pane) override
    {
        m_journal.record(
            QStringLiteral("settings.show %1").arg(pane ? SettingsPanes::rawValue(*pane) : QStringLiteral("last")));
    }

private:
    StandInJournal &m_journal;
};

// Editor windows as the delegate asks about them: whether any is open.
class FakeEditorWindows : public EditorWindows
{
public:
    bool open = false;
    bool anyOpen() const override { return open; }
};

// The card stack as the shell's commands reach it: each call is noted as "quickAccess.<call>", and
// the answers are what the test sets.
class FakeQuickAccessController : public QuickAccessController
{
public:
    bool restoreAnswer = false;
    std::optional<Saved> saveAnswer;

    explicit FakeQuickAccessController(StandInJournal &journal) : m_journal(journal) { }

    void closeAll() override { m_journal.record(QStringLiteral("quickAccess.closeAll")); }
    bool restoreLast(LibraryController &) override
    {
        m_journal.record(QStringLiteral("quickAccess.restoreLast"));
        return restoreAnswer;
    }
    std::optional<Saved> saveAll() override
    {
        m_journal.record(QStringLiteral("quickAccess.saveAll"));
        return saveAnswer;
    }
    void toggleHidden() override { m_journal.record(QStringLiteral("quickAccess.toggleHidden")); }

private:
    StandInJournal &m_journal;
};

// The stand-in services with these fakes in the places of the real windows.
inline AppServices withFakeWindows(AppServices services, StandInJournal &journal)
{
    services.setup = std::make_unique<FakeSetupWindow>(journal);
    services.settings = std::make_unique<FakeSettingsController>(journal);
    services.editors = std::make_unique<FakeEditorWindows>();
    services.quickAccess = std::make_unique<FakeQuickAccessController>(journal);
    return services;
}
