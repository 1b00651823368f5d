#include "Framewright/StandIns/StandInServices.h"

#include "Framewright/StandIns/StandInCapture.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "Framewright/StandIns/StandInRecording.h"

void addStandInServices(AppServices &services, StandInJournal &journal)
{
    const auto fill = [](auto &member, auto make) {
        if (!member)
            member = make();
    };
    fill(services.desktop, [&journal] { return std::make_unique<StandInDesktopController>(journal); });
    fill(services.flows, [&journal] { return std::make_unique<StandInCaptureFlows>(journal); });
    // This slot holds a factory, not an object: the recorder is made when the factory is called,
    // so the journal must still be alive then.
    if (!services.makeRecorder)
        services.makeRecorder = [&journal](LibraryController &, CaptureService &) {
            return std::make_unique<StandInRecordingController>(journal);
        };
}

AppServices makeStandInServices(StandInJournal &journal, const QString &libraryRoot, AppEnvironment &environment)
{
    // The program always builds these; tests get them as stand-ins too.
    AppServices services;
    services.gate = std::make_unique<CaptureGate>();
    services.errors = std::make_unique<CaptureErrorPresenter>(environment);
    services.capture = makeStandInCaptureService(journal);
    services.selection = std::make_unique<StandInSelectionController>();
    services.library = std::make_unique<StandInLibraryController>(journal, libraryRoot);
    addStandInServices(services, journal);
    return services;
}
