#pragma once

#include "Framewright/App/AppServices.h"
#include "Framewright/Services/CaptureHistoryController.h"
#include "Framewright/Services/EditorWindows.h"
#include "Framewright/Services/LibraryWindowController.h"
#include "Framewright/Services/PinController.h"
#include "Framewright/Services/QuickAccessController.h"
#include "Framewright/Services/ScrollingController.h"
#include "Framewright/Services/SettingsController.h"
#include "Framewright/Services/SetupWindowController.h"
#include "Framewright/Settings/SettingsPanes.h"
#include "Framewright/StandIns/StandInJournal.h"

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

// The card stack as the shell's commands reach it: each call is noted as "quickAccess.<call>", and
// the answers are what the test sets.
class FakeQuickAccessController : public QuickAccessController
{
public:
    bool restoreAnswer = false;
    std::optional<Saved> saveAnswer;

    explicit FakeQuickAccessController(StandInJournal &journal) : m_journal(journal) { }

    void closeAll() override { m_journal.record(QStringLiteral("quickAccess.closeAll")); }
    bool restoreLast() override
    {
        m_journal.record(QStringLiteral("quickAccess.restoreLast"));
        return restoreAnswer;
    }
    void saveAll(std::function<void(const std::optional<Saved> &)> done) override
    {
        m_journal.record(QStringLiteral("quickAccess.saveAll"));
        done(saveAnswer);
    }
    void toggleHidden() override { m_journal.record(QStringLiteral("quickAccess.toggleHidden")); }

private:
    StandInJournal &m_journal;
};

// Pins as the delegate counts, hides and closes them; a test sets how many are open.
class FakePins : public PinController
{
public:
    int pins = 0;
    bool hidden = false;

    explicit FakePins(StandInJournal &journal) : m_journal(journal) { }
    int pinCount() const override { return pins; }
    bool allHidden() const override { return hidden; }
    void setAllHidden(bool hide) override
    {
        hidden = hide;
        m_journal.record(QStringLiteral("pins.setAllHidden %1").arg(hide ? 1 : 0));
    }
    void closeAll() override
    {
        pins = 0;
        m_journal.record(QStringLiteral("pins.closeAll"));
    }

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

// The capture history as the toggle sees it: shown or not.
class FakeCaptureHistory : public CaptureHistoryController
{
public:
    explicit FakeCaptureHistory(StandInJournal &journal) : m_journal(journal) { }
    bool isShown() const override { return m_shown; }
    void show(LibraryController &) override
    {
        m_shown = true;
        m_journal.record(QStringLiteral("captureHistory.show"));
    }
    void close(bool animated) override
    {
        m_shown = false;
        m_journal.record(QStringLiteral("captureHistory.close animated=%1").arg(animated ? 1 : 0));
    }

private:
    StandInJournal &m_journal;
    bool m_shown = false;
};

// The stand-in services with these fakes in the places of the real windows.
// A scrolling capture that runs exactly while a test says so.
class FakeScrolling : public ScrollingController
{
public:
    bool active = false;
    bool isActive() const override { return active; }
};

inline AppServices withFakeWindows(AppServices services, StandInJournal &journal)
{
    services = withFakeSearch(std::move(services), journal);
    services.setup = std::make_unique<FakeSetupWindow>(journal);
    services.settings = std::make_unique<FakeSettingsController>(journal);
    services.editors = std::make_unique<FakeEditorWindows>();
    services.libraryWindow = std::make_unique<FakeLibraryWindow>(journal);
    if (!services.pins)
        services.pins = std::make_unique<FakePins>(journal);
    if (!services.captureHistory)
        services.captureHistory = std::make_unique<FakeCaptureHistory>(journal);
    services.quickAccess = std::make_unique<FakeQuickAccessController>(journal);
    if (!services.makeScrolling)
        services.makeScrolling = [](CaptureService &) { return std::make_unique<FakeScrolling>(); };
    return services;
}
