#include "Framewright/Services/StandIns/StandInServices.h"

#include "Framewright/Services/StandIns/StandInCapture.h"
#include "Framewright/Services/StandIns/StandInLibrary.h"
#include "Framewright/Services/StandIns/StandInQuickAccess.h"
#include "Framewright/Services/StandIns/StandInRecording.h"
#include "Framewright/Services/StandIns/StandInSettings.h"
#include "Framewright/Services/StandIns/StandInUpdates.h"

AppServices makeStandInServices(StandInJournal &journal, const QString &libraryRoot)
{
    AppServices services;
    services.capture = makeStandInCaptureService(journal);
    services.selection = std::make_unique<StandInSelectionController>();
    services.library = std::make_unique<StandInLibraryController>(journal, libraryRoot);
    services.desktop = std::make_unique<StandInDesktopController>(journal);
    services.settings = std::make_unique<StandInSettingsController>(journal);
    services.updateAnnouncer = std::make_unique<StandInUpdateAnnouncer>(journal);
    services.updates = std::make_unique<StandInUpdateController>(journal);
    services.libraryWindow = std::make_unique<StandInLibraryWindowController>(journal);
    services.captureHistory = std::make_unique<StandInCaptureHistoryController>(journal);
    services.quickAccess = std::make_unique<StandInQuickAccessController>(journal);
    services.pins = std::make_unique<StandInPinController>(journal);
    services.editors = std::make_unique<StandInEditorWindows>();
    services.search = std::make_unique<StandInScreenshotSearchController>(journal);
    services.setup = std::make_unique<StandInSetupWindowController>(journal);
    services.whatsNew = std::make_unique<StandInWhatsNewWindow>(journal);
    services.makeFlows = [&journal](AppDelegate &) { return std::make_unique<StandInCaptureFlows>(journal); };
    services.makeRecorder = [&journal](LibraryController &, CaptureService &) {
        return std::make_unique<StandInRecordingController>(journal);
    };
    services.makeScrolling = [](CaptureService &) { return std::make_unique<StandInScrollingController>(); };
    return services;
}
