#pragma once

#include <memory>

class AreaCaptureFlows;
class CaptureAppLookup;
class CaptureErrorPresenter;
class CaptureGate;
class CaptureHistoryPanel;
class CaptureLibrary;
class CaptureRouter;
class CapturePlatform;
class CaptureService;
class CaptureStart;
class CoachTips;
class DesktopController;
class DesktopEnvironment;
class InterfaceSound;
class LibraryTextRecognition;
class LocalScreenshotSearchController;
class MediaViewerSet;
class OverlaySelectionController;
class PreferencesStore;
class PreviousCaptureArea;
class QuickAccessPresenter;
class QuickAccessStackController;
class RecordingTake;
class ScrollingCapture;
class SettingsController;
class ShortcutStore;
class Thumbnails;

// What every capture flow works with: the gate that lets one capture run at a time, the service
// that grabs and the area selection.
struct ProgramCaptureCore
{
    CaptureGate &gate;
    CaptureErrorPresenter &errors;
    CaptureService &capture;
    OverlaySelectionController &selection;
};

// The screenshot delivery into the library, with the quick-access cards it shows and the capture
// history that brings them back, driven by the area flows. The area flows go on into the capture
// router (makeProgramCaptureRouter); the services keep the rest.
struct ProgramAreaCapture
{
    std::unique_ptr<AreaCaptureFlows> flows;
    std::unique_ptr<QuickAccessStackController> quickAccess;
    // The delivery's view of the stack above.
    std::unique_ptr<QuickAccessPresenter> presenter;
    std::unique_ptr<CaptureHistoryPanel> history;
    // One callout at a time for the tips of the stack and the capture bar; a child of the stack.
    CoachTips *coachTips = nullptr;
};

struct ProgramAreaCaptureParts
{
    DesktopEnvironment &environment;
    PreferencesStore &preferences;
    const ShortcutStore &shortcuts;
    PreviousCaptureArea &previousArea;
    ProgramCaptureCore core;
    DesktopController &desktop;
    CaptureLibrary &library;
    Thumbnails *thumbnails;
    MediaViewerSet &viewers;
    std::shared_ptr<LibraryTextRecognition> recognition;
    LocalScreenshotSearchController *search;
    std::shared_ptr<InterfaceSound> sound;
    std::shared_ptr<CaptureAppLookup> lookup;
    CapturePlatform &platform; // the hot keys and the shutter flights of the quick-access stack
};

ProgramAreaCapture makeProgramAreaCapture(const ProgramAreaCaptureParts &parts);

struct ProgramCaptureRouterParts
{
    DesktopEnvironment &environment;
    PreferencesStore &preferences;
    const ShortcutStore &shortcuts;
    ProgramCaptureCore core;
    CapturePlatform &platform;
    std::shared_ptr<CaptureAppLookup> lookup;
    // For the capture bar: the recording and the scrolling capture it waits for, and the settings
    // window it opens.
    RecordingTake *recording;
    ScrollingCapture *scrolling;
    SettingsController &settings;
    CoachTips *coachTips;
    // Where Record Screen and Scrolling Capture start, made over the area flows.
    CaptureStart *recordingStart;
    CaptureStart *scrollingStart;
};

// The router of every capture: the area flows, the window picker and the self-timer over them, whose
// captures end in the area flows, the starts of the recording and the scrolling capture, and the
// capture bar that starts them all.
std::unique_ptr<CaptureRouter> makeProgramCaptureRouter(
    const ProgramCaptureRouterParts &parts, std::unique_ptr<AreaCaptureFlows> areaFlows);
