#pragma once

#include "Framewright/Services/AppServices.h"
#include "Framewright/Services/EditorWindows.h"
#include "Framewright/Services/LibraryWindowController.h"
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

// The screenshot search as the delegate sees it: its quit path's cancel is noted as "search.cancel".
class FakeScreenshotSearch : public ScreenshotSearchController
{
public:
    explicit FakeScreenshotSearch(StandInJournal &journal) : m_journal(journal) { }
    bool search(const QImage &, QWidget *, const std::optional<QUuid> &, std::function<void()>) override
    {
        return false;
    }
    void cancel() override { m_journal.record(QStringLiteral("search.cancel")); }
    void cancel(const QUuid &) override { }
    bool isSearching(const std::optional<QUuid> &) const override { return false; }
    bool isSearching() const override { return false; }
    std::optional<Outcome> outcome(const std::optional<QUuid> &) const override { return std::nullopt; }
    void prepareForNote(
        const QUuid &, const QImage &, QWidget *, std::function<void(const NoteReadiness &)> done) override
    {
        if (done)
            done(false);
    }
    void cancelNote(const QUuid &) override { }

private:
    StandInJournal &m_journal;
};

// The library window as the shell sees it: each show is noted as "libraryWindow.show".
class FakeLibraryWindow : public LibraryWindowController
{
public:
    explicit FakeLibraryWindow(StandInJournal &journal) : m_journal(journal) { }
    void show(LibraryController &) override { m_journal.record(QStringLiteral("libraryWindow.show")); }

private:
    StandInJournal &m_journal;
};

inline AppServices withFakeSearch(AppServices services, StandInJournal &journal)
{
    if (!services.search)
        services.search = std::make_unique<FakeScreenshotSearch>(journal);
    return services;
}

// The stand-in services with these fakes in the places of the real windows.
inline AppServices withFakeWindows(AppServices services, StandInJournal &journal)
{
    services = withFakeSearch(std::move(services), journal);
    services.setup = std::make_unique<FakeSetupWindow>(journal);
    services.settings = std::make_unique<FakeSettingsController>(journal);
    services.editors = std::make_unique<FakeEditorWindows>();
    services.libraryWindow = std::make_unique<FakeLibraryWindow>(journal);
    return services;
}
