#include "Framewright/Program/ProgramServices.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureRouter.h"
#include "Framewright/Capture/DesktopCovers.h"
#include "Framewright/Editor/EditorWindowSet.h"
#include "Framewright/History/CaptureHistoryPanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/Window/LibraryWindowService.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Pins/PinBoard.h"
#include "Framewright/Program/ProgramCapture.h"
#include "Framewright/Program/ProgramCaptureDesktop.h"
#include "Framewright/Program/ProgramCoveredDesktop.h"
#include "Framewright/Program/ProgramLibrary.h"
#include "Framewright/Program/ProgramRecording.h"
#include "Framewright/Program/ProgramScrolling.h"
#include "Framewright/Program/ProgramSearch.h"
#include "Framewright/Program/ProgramSettings.h"
#include "Framewright/Program/ProgramSetup.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/Recording/RecordingStart.h"
#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Scrolling/ScrollingStart.h"
#include "Framewright/Scrolling/ScrollingTips.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Selection/OverlaySelectionController.h"
#include "Framewright/Settings/SettingsWindowController.h"
#include "Framewright/Setup/SetupWindows.h"
#include "Framewright/Shell/InterfaceSound.h"
#include "Framewright/Updates/ProgramUpdates.h"
#include "Framewright/Updates/QuietUpdateAnnouncer.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateSource.h"
#include "Framewright/Updates/WhatsNewPresenter.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Paths/Paths.h"

#include <QPointer>

#include <memory>

// Each part is made once everything it asks of others exists, so that no part is filled in later:
// the capture core first, then the search and the library that asks it, the screenshot delivery into
// the library with its cards, the recording and scrolling starts on the area flows, the updates and the
// settings window that shows them, and last what opens that window (the record bars and the capture
// bar) and the announcer over the library window.
AppServices makeProgramServices(DesktopEnvironment &environment, PreferencesStore &preferences,
    PreviousCaptureArea &previousArea, ShortcutStore &shortcuts)
{
    AppServices services;
    // Ordinary windows reach the shell for the main menu and the presence; small ones only count.
    services.windowArrivals = std::make_unique<WindowArrivals>();
    WindowArrivals *arrivals = services.windowArrivals.get();
    QObject::connect(
        &environment.permissionWindows(), &PermissionWindows::windowMade, arrivals, &WindowArrivals::smallWindowMade);
    services.gate = std::make_unique<CaptureGate>();
    services.errors = std::make_unique<CaptureErrorPresenter>(environment);
    // The display system's platform, chosen once at start. On X11 one connection serves the grabber, the
    // window list, the app lookup, the wheel and the idle time (the hot keys keep their own).
    CapturePlatform &platform = environment.platform();
    // Grabs leave out the panels and the pictures still flying to their cards.
    services.capture = std::make_unique<CaptureService>(
        CaptureService::platformEnvironment(platform, std::make_shared<ProgramCaptureDesktop>(platform)));
    CaptureService *capture = services.capture.get();
    // The selection's tips button opens the scrolling capture's tips.
    auto selection = std::make_unique<OverlaySelectionController>(
        *capture, preferences, platform, std::make_shared<ScrollingTipsPanels>());
    OverlaySelectionController *selectionController = selection.get();
    services.selection = std::move(selection);
    const ProgramCaptureCore core { *services.gate, *services.errors, *capture, *selectionController };

    // The search comes before the library: the library, its window, the editors and the notes ask it.
    ProgramSearch search = makeProgramSearch(preferences);
    services.search = std::move(search.owned);

    // The library, with the editors, pins and viewers it opens, its window and what lives as long as it.
    // The interface sounds serve the library window, the cards, the recording and the window picker.
    auto sound = std::make_shared<InterfaceSound>(preferences);
    ProgramLibrary library = makeProgramLibrary({ environment, preferences, shortcuts, search, sound, *arrivals });
    CaptureLibrary *libraryController = library.library.get();
    MediaViewerSet &viewers = library.editors->viewers();
    LibraryWindowController *libraryWindow = library.window.get();
    services.library = std::move(library.library);
    QObject::connect(library.editors.get(), &EditorWindowSet::windowMade, arrivals, &WindowArrivals::windowMade);
    QObject::connect(library.editors.get(), &EditorWindowSet::editorMade, arrivals,
        [arrivals](QWidget *window) { Q_EMIT arrivals->menuWindowMade(window, WindowMenus::editor); });
    services.editors = std::move(library.editors);
    services.pins = std::move(library.pins);
    QObject::connect(library.window.get(), &LibraryWindowService::windowMade, arrivals,
        [arrivals](QWidget *window) { Q_EMIT arrivals->menuWindowMade(window, WindowMenus::library); });
    services.libraryWindow = std::move(library.window);

    services.desktop = DesktopCovers::make(std::make_unique<ProgramCoveredDesktop>(*capture, preferences), preferences);

    // The screenshot delivery into the library, with the cards and the history, on the area flows. The
    // application lookup serves the recording and the window picker below as well.
    auto lookup = std::make_shared<CaptureAppLookup>(CaptureAppLookup::platformEnvironment(platform));
    ProgramAreaCapture area = makeProgramAreaCapture(
        { environment, preferences, shortcuts, previousArea, core, *services.desktop, *libraryController,
            library.thumbnails, viewers, library.recognition, search.controller.data(), sound, lookup, platform });
    services.quickAccessPresenter = std::move(area.presenter);
    services.quickAccess = std::move(area.quickAccess);
    services.captureHistory = std::move(area.history);
    std::unique_ptr<AreaCaptureFlows> areaFlows = std::move(area.flows);

    // The take is made now, for Record Screen; the delegate takes it over when it first asks for it.
    ProgramRecording recording
        = makeProgramRecording({ environment, *libraryController, *services.quickAccessPresenter, preferences,
                                   *services.gate, *selectionController, lookup, sound, library.titles, &shortcuts },
            areaFlows.get());
    // The record bar and the recording settings form share the inputs.
    const ProgramRecordingControls recordingControls
        = makeProgramRecordingControls(environment, preferences, shortcuts);

    // The scrolling controller is made now, for Scrolling Capture; the delegate takes it over likewise.
    ProgramScrolling scrolling = makeProgramScrolling(environment, *capture, platform, *areaFlows);
    const QPointer<ScrollingCapture> scroller(scrolling.controller.get());
    services.makeScrolling
        = [controller = std::make_shared<std::unique_ptr<ScrollingCapture>>(std::move(scrolling.controller))](
              CaptureService &) -> std::unique_ptr<ScrollingController> { return std::move(*controller); };

    // The updates come before the settings window, whose About pane shows them.
    std::unique_ptr<SelfUpdateController> updateController
        = makeProgramUpdateController(environment.notices(), preferences);
    std::unique_ptr<SettingsWindowController> settingsWindow = makeProgramSettings({ environment, preferences,
        shortcuts, updateController.get(), search.engines, search.controller, recordingControls });
    QObject::connect(
        settingsWindow.get(), &SettingsWindowController::windowMade, arrivals, &WindowArrivals::windowMade);
    services.settings = std::move(settingsWindow);
    SettingsController *settings = services.settings.get();

    // The record bars and the capture bar open the settings window, made just above.
    giveRecordBars(recording, recordingControls, environment, [settings] { settings->show(SettingsPane::recording); });
    const QPointer<RecordingTake> take(recording.take.get());
    services.makeRecorder
        = [take = std::make_shared<std::unique_ptr<RecordingTake>>(std::move(recording.take))](LibraryController &,
              CaptureService &) -> std::unique_ptr<RecordingController> { return std::move(*take); };
    services.flows
        = makeProgramCaptureRouter({ environment, preferences, shortcuts, core, platform, lookup, take.data(),
                                       scroller.data(), *settings, area.coachTips, recording.start, scrolling.start },
            std::move(areaFlows));

    // The announcer records whether the library window is open for the relaunch after a quiet update.
    services.updateAnnouncer
        = makeProgramUpdateAnnouncer(*updateController, preferences, environment.notices(), platform, *libraryWindow);
    services.updates = std::move(updateController);
    services.whatsNew
        = std::make_unique<WhatsNewPresenter>(preferences, Paths::resourceFolder(), UpdateSource::programVersion());
    std::unique_ptr<SetupWindows> setup = makeProgramSetup(environment, preferences);
    QObject::connect(setup.get(), &SetupWindows::presented, arrivals, &WindowArrivals::smallWindowMade);
    services.setup = std::move(setup);
    return services;
}
