/*
 * Builds the capture objects, connects their signals and settles who owns what.
 * makeProgramAreaCapture returns the card stack, coach tips, history panel, presenter and area
 * flows in one bundle; makeProgramCaptureRouter takes over area flows, adds window flows and the
 * capture bar, and returns the router that owns them. Several helpers are needed by a constructor
 * before their owner exists, so they are created without a parent and given one right afterwards.
 * Callbacks outlive the parts structures passed in, so they capture the individual members they
 * need and not the structure.
 */
#include "Framewright/Program/ProgramCapture.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureBar.h"
#include "Framewright/Capture/CaptureRouter.h"
#include "Framewright/Capture/CoachTips.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Capture/WindowCaptureFlows.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Editor/MediaViewerSet.h"
#include "Framewright/History/CaptureHistoryPanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextRecognition.h"
#include "Framewright/Program/ProgramPickerDesktop.h"
#include "Framewright/Program/ProgramRecordingPlayer.h"
#include "Framewright/Program/ProgramRunningCaptures.h"
#include "Framewright/Program/ProgramWallpaper.h"
#include "Framewright/Program/ScreenListDisplays.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Services/SettingsController.h"
#include "Framewright/Shell/InterfaceSound.h"
#include "Platform/Process/MemoryTrim.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// The delivery's view of the card stack, which the services own as the shell's quick-access controller.
class StackPresenter : public QuickAccessPresenter
{
public:
    // Holds just a reference, so the stack must live as long as the presenter is used.
    explicit StackPresenter(QuickAccessStackController &stack) : m_stack(stack) { }
    void playShutter(
        const QImage &image, const QRectF &fromGlobal, quint32 displayID, std::function<void()> landed) override
    {
        m_stack.playShutter(image, fromGlobal, displayID, std::move(landed));
    }
    void show(const PresentedCard &card, quint32 displayID, CardArrival arrival, bool highlight) override
    {
        m_stack.show(card, displayID, arrival, highlight);
    }
    void showRecording(const PresentedRecording &card, quint32 displayID) override
    {
        m_stack.showRecording(card, displayID);
    }

private:
    QuickAccessStackController &m_stack;
};

// The quick-access stack with its clock, its large preview and the thumbnails of restored recordings.
std::unique_ptr<QuickAccessStackController> makeQuickAccess(DesktopEnvironment &environment, LibraryController &library,
    const PreferencesStore &preferences, const std::shared_ptr<InterfaceSound> &sound, Thumbnails *thumbnails,
    CoachTips *coachTips, MediaViewerSet &viewers, ScreenshotSearchController *search, CapturePlatform &platform)
{
    // These three have no parent yet: the controller that will own them is built from an
    // environment that already contains them.
    auto *clock = new TimerNoticeClock();
    auto *preview = new CapturePreview(thumbnails);
    auto *player = new ProgramRecordingPlayer(viewers, library);
    QuickAccessStackController::Environment stack = QuickAccessStackController::Environment::standard(clock);
    // A recording opened from its card plays at once.
    stack.recordingPlayer = player;
    stack.preview = preview;
    stack.thumbnails = thumbnails;
    stack.grabKeys = true;
    stack.platform = &platform;
    stack.coachTips = coachTips;
    stack.search = search;
    // The environment is moved into the controller, so its fields have to be set before this line.
    auto controller = std::make_unique<QuickAccessStackController>(library, preferences, std::move(stack));
    QuickAccessStackController *stackController = controller.get();
    // With the controller as context object, the connection ends when the controller is destroyed.
    // The environment is captured by reference and has to outlive it.
    QObject::connect(stackController, &QuickAccessStackController::savedNoticeWanted, stackController,
        [&environment](const QString &path) { environment.notices().showSaved(path); });
    QObject::connect(stackController, &QuickAccessStackController::alertWanted, stackController,
        [&environment](
            const QString &message, const QString &informative) { environment.showAlert(message, informative); });
    // The shared pointer is captured by value, so the sound object stays alive as long as this
    // connection does.
    QObject::connect(stackController, &QuickAccessStackController::deleteSoundWanted, stackController,
        [sound] { sound->play(InterfaceSound::Sound::delete_); });
    // From here the controller owns its helpers. QObject deletes children in its base destructor,
    // after the controller's own members are gone, so the helpers are still there while those
    // members are torn down.
    clock->setParent(controller.get());
    player->setParent(controller.get());
    preview->setParent(controller.get());
    // The coach tips come from the caller but are owned by the controller from now on; a plain
    // pointer to them is valid only while the controller lives.
    coachTips->setParent(controller.get());
    return controller;
}

// What the delivery asks of the window list and the screens; made before the delivery, then its child.
class DeliveryParts : public QObject
{
public:
    // Keeps a share in the lookup and holds the displays by value, so that both have a fixed
    // address for as long as this object exists. The delivery is given plain pointers to them.
    explicit DeliveryParts(std::shared_ptr<CaptureAppLookup> lookup) : lookup(std::move(lookup)) { }

    std::shared_ptr<CaptureAppLookup> lookup;
    ScreenListDisplays displays;
};

// What the delivery tells: the shutter, its notices and the library's text reading, readied early.
void connectDelivery(ScreenshotDelivery &delivery, const ProgramAreaCaptureParts &parts)
{
    // The reference is taken out of parts first, so that the lambdas refer to the environment
    // itself and not to a structure that may be gone once the set-up is done.
    DesktopEnvironment &environment = parts.environment;
    QObject::connect(&delivery, &ScreenshotDelivery::shutter, &delivery,
        [sound = parts.sound] { sound->play(InterfaceSound::Sound::shutter); });
    QObject::connect(&delivery, &ScreenshotDelivery::notice, &delivery,
        [&environment](const QString &title, const QString &message, const QString &symbol) {
            environment.showNotice(title, message, symbol);
        });
    QObject::connect(&delivery, &ScreenshotDelivery::savedToExportFolder, &delivery,
        [&environment](const QString &path) { environment.notices().showSaved(path); });
    QObject::connect(&delivery, &ScreenshotDelivery::textReadingExpected, &delivery,
        [recognition = parts.recognition] { recognition->prepare(); });
}

// A 4K capture leaves tens of megabytes in the allocator's arenas; once the captures have stopped for
// a moment, they go back to the system.
void trimMemoryAfterCaptures(ScreenshotDelivery &delivery)
{
    // As a child of the delivery the timer goes away with it.
    auto *trim = new QTimer(&delivery);
    trim->setSingleShot(true);
    trim->setInterval(std::chrono::seconds(2));
    // The work is passed to the thread pool, so the thread that runs the timer does not wait for
    // it.
    QObject::connect(
        trim, &QTimer::timeout, [] { QThreadPool::globalInstance()->start([] { MemoryTrim::releaseFreeMemory(); }); });
    // Starting a running timer restarts it: with captures finishing at 0, 1 and 1.5 seconds,
    // memory is trimmed once, at 3.5 seconds.
    QObject::connect(&delivery, &ScreenshotDelivery::finished, trim, qOverload<>(&QTimer::start));
}

} // namespace

// The order follows the dependencies: coach tips go into the stack, the stack into the presenter
// and the history callback, the presenter into the delivery, and the delivery into the area flows.
ProgramAreaCapture makeProgramAreaCapture(const ProgramAreaCaptureParts &parts)
{
    ProgramAreaCapture made;
    auto *tipClock = new TimerNoticeClock();
    made.coachTips = new CoachTips({ parts.preferences, parts.shortcuts, *tipClock, parts.environment.platform() });
    // CoachTips was given a reference to the clock; making the clock its child keeps it alive
    // until the tips themselves are destroyed.
    tipClock->setParent(made.coachTips);
    made.quickAccess = makeQuickAccess(parts.environment, parts.library, parts.preferences, parts.sound,
        parts.thumbnails, made.coachTips, parts.viewers, parts.search, parts.platform);
    made.presenter = std::make_unique<StackPresenter>(*made.quickAccess);
    // The capture history brings a capture back as the stack brings back any library item: a movie or
    // a GIF as a recording card, which plays it, never as a picture for the image editor.
    made.history = std::make_unique<CaptureHistoryPanel>(parts.environment.platform(), *parts.thumbnails,
        [stack = QPointer<QuickAccessStackController>(made.quickAccess.get()), &library = parts.library](
            const LibraryItem &item) {
            // The panel's item may be out of date, so the library is asked for its current form.
            // If it has none, or the stack is already destroyed and the QPointer null, nothing
            // happens.
            if (const std::optional<LibraryItem> current = library.current(item); current && stack)
                stack->restore(*current);
        });
    auto *deliveryParts = new DeliveryParts(parts.lookup);
    // The delivery receives plain pointers. Lookup and displays are secured by the parenting
    // below, while the presenter stays in the returned bundle, which must therefore keep it as
    // long as the flows are in use.
    auto screenshots = std::make_unique<ScreenshotDelivery>(
        ScreenshotDelivery::Parts { deliveryParts->lookup.get(), &deliveryParts->displays, made.presenter.get() },
        parts.library, parts.previousArea, parts.preferences);
    deliveryParts->setParent(screenshots.get());
    // The connections have to be made while this function still holds the delivery; the move into
    // the flows below empties the local pointer. The object itself stays where it is, so they
    // remain valid.
    connectDelivery(*screenshots, parts);
    trimMemoryAfterCaptures(*screenshots);
    const ProgramCaptureCore &core = parts.core;
    const AreaCaptureFlows::Collaborators collaborators { core.gate, core.selection, core.capture, parts.desktop,
        parts.preferences, parts.previousArea, core.errors, parts.environment };
    made.flows = std::make_unique<AreaCaptureFlows>(collaborators, std::move(screenshots));
    return made;
}

std::unique_ptr<CaptureRouter> makeProgramCaptureRouter(
    const ProgramCaptureRouterParts &parts, std::unique_ptr<AreaCaptureFlows> areaFlows)
{
    const ProgramCaptureCore &core = parts.core;
    const WindowCaptureFlows::Collaborators collaborators { core.gate, core.capture, parts.preferences, core.errors,
        parts.environment, parts.platform };
    WindowCaptureFlows::Sources sources { std::make_unique<ProgramPickerDesktop>(parts.platform),
        std::make_unique<ProgramWallpaper>(core.capture, parts.preferences), parts.lookup };
    // The window flows refer to the area flows, so they are built before areaFlows is moved into
    // the router. The move changes the owner, not the object's address, and the reference stays
    // good.
    auto windowFlows = std::make_unique<WindowCaptureFlows>(collaborators, std::move(sources), *areaFlows);
    // The capture bar's collaborators need this before the router exists; it becomes the router's
    // child as soon as there is one.
    auto *running = new ProgramRunningCaptures(parts.recording, parts.scrolling);
    auto router = std::make_unique<CaptureRouter>(std::move(areaFlows), std::move(windowFlows),
        CaptureRouter::Starts { parts.recordingStart, parts.scrollingStart },
        CaptureBarController::Collaborators {
            parts.preferences, parts.shortcuts, core.gate, running, parts.coachTips });
    running->setParent(router.get());
    CaptureBarController *captureBar = &router->captureBar();
    // The lambda keeps this pointer and not parts, since it runs long after this function has
    // returned. The settings controller must outlive the capture bar.
    SettingsController *settings = &parts.settings;
    QObject::connect(
        captureBar, &CaptureBarController::settingsWanted, captureBar, [settings] { settings->show(std::nullopt); });
    return router;
}
