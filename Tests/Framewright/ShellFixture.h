#pragma once

// A complete application shell over the stand-in services and an environment that answers by itself,
// for the tests of the delegate. Header only; included by the tests that need it.

#include "FakeShellWindows.h"
#include "FakeUpdates.h"
#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/HotKeyBackend.h"
#include "Framewright/Services/AppEnvironment.h"
#include "Framewright/Settings/SettingsPanes.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/StandIns/StandInCapture.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "Framewright/StandIns/StandInRecording.h"
#include "Framewright/StandIns/StandInServices.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "ShortcutFakes.h"
#include "Support/IsolatedEnvironment.h"

#include <QHash>
#include <QSet>
#include <QTimer>

class FakeHotKeys : public HotKeyBackend
{
public:
    QSet<Shortcut> heldElsewhere; // grabs of these answer taken
    QList<std::pair<int, Shortcut>> grabs; // held now, in grab order
    int releases = 0;
    std::function<void(int)> onPress;
    std::function<void()> onMappingChange;
    StandInJournal *journal = nullptr; // notes every grab as "hotKeys.grab <id>" when set

    Grab grab(int id, const Shortcut &shortcut) override
    {
        if (journal)
            journal->record(QStringLiteral("hotKeys.grab %1").arg(id));
        if (heldElsewhere.contains(shortcut))
            return Grab::taken;
        grabs.append({ id, shortcut });
        return Grab::held;
    }
    void releaseAll() override
    {
        grabs.clear();
        ++releases;
    }
    void setOnPress(std::function<void(int)> handler) override { onPress = std::move(handler); }
    void setOnMappingChange(std::function<void()> handler) override { onMappingChange = std::move(handler); }

    QList<int> grabbedIds() const
    {
        QList<int> ids;
        for (const auto &grab : grabs)
            ids.append(grab.first);
        return ids;
    }
};

class FakeEnvironment : public AppEnvironment
{
public:
    QHash<PermissionKind, bool> denied;
    QStringList events; // "permission 0", "notice title|message|symbol", "alert message|informative"
    QList<qint64> delays; // every runLater, in milliseconds
    std::optional<QString> imageToPin;
    int quits = 0;
    FakeHotKeys keys;

    bool isGranted(PermissionKind kind) override { return !denied.value(kind, false); }
    void showPermissionWindow(PermissionKind kind) override
    {
        events.append(QStringLiteral("permission %1").arg(int(kind)));
    }
    void showNotice(const QString &title, const QString &message, const QString &symbol) override
    {
        events.append(QStringLiteral("notice %1|%2|%3").arg(title, message, symbol));
    }
    void showAlert(const QString &message, const QString &informativeText) override
    {
        events.append(QStringLiteral("alert %1|%2").arg(message, informativeText));
    }
    std::optional<QString> chooseImageToPin() override { return imageToPin; }
    // The delay is noted; the work runs on the next turn of the event loop.
    void runLater(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override
    {
        delays.append(delay.count());
        QTimer::singleShot(0, context, std::move(work));
    }
    // At once: the launch's steps run in the caller's turn, in their order.
    void whenTrayIconShows(QObject *, std::function<void()> work) override { work(); }
    void quitApplication() override { ++quits; }
    HotKeyBackend &hotKeys() override { return keys; }
};

struct ShellFixture
{
    IsolatedEnvironment isolated;
    PreferencesStore preferences { isolated.configHome() + QStringLiteral("/preferences.json") };
    PreviousCaptureArea previousArea { preferences };
    ShortcutStore shortcuts { preferences, noSystemShortcuts() };
    StandInJournal journal;
    FakeEnvironment environment;

    CaptureGate *gate = nullptr;
    CaptureErrorPresenter *errors = nullptr;
    StandInCaptureFlows *captureFlows = nullptr;
    std::optional<CaptureGate::Session> heldScreen;
    CaptureService *capture = nullptr;
    StandInSelectionController *selection = nullptr;
    StandInLibraryController *library = nullptr;
    StandInDesktopController *desktop = nullptr;
    FakeUpdateController *updates = nullptr;
    FakeUpdateAnnouncer *announcer = nullptr;
    FakeQuickAccessController *quickAccess = nullptr;
    FakePins *pins = nullptr;
    FakeEditorWindows *editors = nullptr;
    FakeSetupWindow *setup = nullptr;
    WindowArrivals *arrivals = nullptr; // where a test announces the windows the parts would make
    std::unique_ptr<AppDelegate> delegate;

    ShellFixture()
    {
        AppServices services = withFakeSearch(
            withFakeUpdates(
                makeStandInServices(journal, isolated.dataHome() + QStringLiteral("/Framewright"), environment),
                journal),
            journal);
        gate = services.gate.get();
        errors = services.errors.get();
        captureFlows = static_cast<StandInCaptureFlows *>(services.flows.get());
        capture = services.capture.get();
        selection = static_cast<StandInSelectionController *>(services.selection.get());
        library = static_cast<StandInLibraryController *>(services.library.get());
        desktop = static_cast<StandInDesktopController *>(services.desktop.get());
        updates = static_cast<FakeUpdateController *>(services.updates.get());
        announcer = static_cast<FakeUpdateAnnouncer *>(services.updateAnnouncer.get());
        services = withFakeWindows(std::move(services), journal);
        pins = static_cast<FakePins *>(services.pins.get());
        setup = static_cast<FakeSetupWindow *>(services.setup.get());
        editors = static_cast<FakeEditorWindows *>(services.editors.get());
        quickAccess = static_cast<FakeQuickAccessController *>(services.quickAccess.get());
        captureFlows->previousArea = &previousArea;
        services.windowArrivals = std::make_unique<WindowArrivals>();
        arrivals = services.windowArrivals.get();
        delegate = std::make_unique<AppDelegate>(preferences, shortcuts, std::move(services), environment);
    }

    StandInRecordingController &recorder() { return static_cast<StandInRecordingController &>(delegate->recorder()); }
    FakeScrolling &scrolling() { return static_cast<FakeScrolling &>(delegate->scrolling()); }
    StandInCaptureFlows &flows() { return *captureFlows; }
    // Holds the screen as a running capture would, until called with false.
    void holdScreen(bool held)
    {
        if (held)
            heldScreen = gate->begin();
        else
            heldScreen.reset();
    }

    // The journal entries that start with the prefix.
    QStringList entries(const QString &prefix) const
    {
        QStringList found;
        for (const QString &entry : journal.entries()) {
            if (entry.startsWith(prefix))
                found.append(entry);
        }
        return found;
    }
};
