#pragma once

#include <QPointer>

#include <memory>

class DesktopEnvironment;
class LocalScreenshotSearchController;
class PreferencesStore;
class SearchEngines;
class SettingsWindowController;
class ShortcutStore;
class UpdateController;
struct ProgramRecordingControls;

struct ProgramSettingsParts
{
    DesktopEnvironment &environment;
    PreferencesStore &preferences;
    ShortcutStore &shortcuts;
    // The About pane's update state; none when this copy does not update itself.
    UpdateController *updates;
    // The Screenshots pane's model store and the search that holds it while it runs.
    std::shared_ptr<SearchEngines> searchEngines;
    QPointer<LocalScreenshotSearchController> search;
    // The Recording pane's form shares the record bar's inputs.
    const ProgramRecordingControls &recording;
};

// The settings window over the desktop's choosers, login item and permissions.
std::unique_ptr<SettingsWindowController> makeProgramSettings(const ProgramSettingsParts &parts);
