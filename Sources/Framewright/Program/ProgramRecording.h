#pragma once

#include "Framewright/Recording/RecordingControlsParts.h"

#include <functional>
#include <memory>

class CaptureGate;
class CaptureAppLookup;
class DesktopEnvironment;
class InterfaceSound;
class LibraryController;
class MediaTitleReading;
class OverlaySelectionController;
class PreferencesStore;
class QObject;
class QuickAccessPresenter;
class RecordingInputs;
class RecordingStart;
class RecordingTake;
class ShortcutStore;

// The program's recording: the take over the real screen recorder, its delivery into the library
// and the Record Screen start. The start and the delivery live as long as `owner`; the take is
// handed to whoever keeps it (the application delegate) and must outlive no start.
struct ProgramRecording
{
    std::unique_ptr<RecordingTake> take;
    RecordingStart *start = nullptr;
};

struct ProgramRecordingParts
{
    DesktopEnvironment &environment;
    LibraryController &library;
    QuickAccessPresenter &quickAccess;
    PreferencesStore &preferences;
    CaptureGate &gate;
    OverlaySelectionController &selection;
    std::shared_ptr<CaptureAppLookup> lookup;
    std::shared_ptr<InterfaceSound> sound;
    // The text a movie shows, for the names of kept takes and delivered recordings.
    std::shared_ptr<MediaTitleReading> titles;
    const ShortcutStore *shortcuts = nullptr;
};

ProgramRecording makeProgramRecording(const ProgramRecordingParts &parts, QObject *owner);

// The microphone, camera and sound choices that the record bar and the recording settings form share,
// with what their controls ask of the desktop.
struct ProgramRecordingControls
{
    std::shared_ptr<RecordingInputs> inputs;
    RecordingControlsParts parts;
};

ProgramRecordingControls makeProgramRecordingControls(
    DesktopEnvironment &environment, PreferencesStore &preferences, const ShortcutStore &shortcuts);

// Gives the Record Screen start its record bars over the shared controls, with live previews on the
// desktop; the camera bubble they show goes to the take when it starts.
void giveRecordBars(const ProgramRecording &recording, const ProgramRecordingControls &controls,
    DesktopEnvironment &environment, std::function<void()> openRecordingSettings);
