#pragma once

#include "Framewright/Capture/CaptureErrorPresenter.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Services/CaptureFlows.h"
#include "Framewright/Services/CaptureGate.h"
#include "Framewright/Services/CaptureHistoryController.h"
#include "Framewright/Services/DesktopController.h"
#include "Framewright/Services/EditorWindows.h"
#include "Framewright/Services/LibraryController.h"
#include "Framewright/Services/LibraryWindowController.h"
#include "Framewright/Services/PinController.h"
#include "Framewright/Services/QuickAccessController.h"
#include "Framewright/Services/RecordingController.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Services/ScrollingController.h"
#include "Framewright/Services/SelectionController.h"
#include "Framewright/Services/SettingsController.h"
#include "Framewright/Services/SetupWindowController.h"
#include "Framewright/Services/UpdateAnnouncer.h"
#include "Framewright/Services/UpdateController.h"
#include "Framewright/Services/WhatsNewWindow.h"
#include "Framewright/Services/WindowArrivals.h"

#include <functional>
#include <memory>

// The services the application delegate works with, made once by the program's composition root
// (or by tests). The delegate takes them over and keeps them for its whole life; the recording and
// scrolling controllers are made through the factories on first use. Members are destroyed in
// reverse order, so what others hold comes first.
struct AppServices
{
    // Where the parts announce the windows they make; absent, the shell hears of none.
    std::unique_ptr<WindowArrivals> windowArrivals;
    std::unique_ptr<CaptureGate> gate;
    std::unique_ptr<CaptureErrorPresenter> errors;
    std::unique_ptr<CaptureService> capture;
    std::unique_ptr<SelectionController> selection;
    std::unique_ptr<LibraryController> library;
    std::unique_ptr<DesktopController> desktop;
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<UpdateAnnouncer> updateAnnouncer;

    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<LibraryWindowController> libraryWindow;
    std::unique_ptr<CaptureHistoryController> captureHistory;
    std::unique_ptr<QuickAccessController> quickAccess;
    std::unique_ptr<PinController> pins;
    std::unique_ptr<EditorWindows> editors;
    std::unique_ptr<ScreenshotSearchController> search;
    std::unique_ptr<SetupWindowController> setup;
    std::unique_ptr<WhatsNewWindow> whatsNew;

    // The cards that follow a capture; the delivery of the flows shows them.
    std::unique_ptr<QuickAccessPresenter> quickAccessPresenter;
    // The one entry of each kind of capture, which the dispatcher starts.
    std::unique_ptr<CaptureFlows> flows;
    std::function<std::unique_ptr<RecordingController>(LibraryController &, CaptureService &)> makeRecorder;
    std::function<std::unique_ptr<ScrollingController>(CaptureService &)> makeScrolling;
};
