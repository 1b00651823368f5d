#include "Framewright/Services/ProgramServices.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Editor/EditorWindowSet.h"
#include "Framewright/Editor/ImageSavePanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextReader.h"
#include "Framewright/Library/LibraryTextRecognition.h"
#include "Framewright/Library/RenameCaptureDialog.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/QuickAccess/Thumbnails.h"
#include "Framewright/Search/SearchSetup.h"
#include "Framewright/Selection/SelectionController.h"
#include "Framewright/Services/StandIns/StandInCapture.h"
#include "Framewright/Services/StandIns/StandInJournal.h"
#include "Framewright/Services/StandIns/StandInLibrary.h"
#include "Framewright/Services/StandIns/StandInServices.h"
#include "Framewright/Settings/SettingsWindowController.h"
#include "Framewright/Setup/SetupWindows.h"
#include "Framewright/Shell/InterfaceSound.h"
#include "Framewright/Shell/LoginItem.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "Framewright/Updates/ProgramUpdates.h"
#include "Framewright/Updates/QuietUpdateAnnouncer.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateSource.h"
#include "Framewright/Updates/WhatsNewPresenter.h"
#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightSearch/Store/SearchModelStore.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Paths/Paths.h"
#include "Platform/Permissions/DesktopSettings.h"
#include "Platform/Power/LowPowerMode.h"
#include "Platform/Process/MemoryTrim.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/DisplayConnection.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

// The title recogniser, made when it is first asked: its engine costs start-up time and memory that
// nobody needs until a capture is named by its content. GUI thread only.
class LazyTitleRecognizer
{
public:
    // The first call makes the engine and later calls return the same one. There is no lock, so
    // two threads calling at once could both find the pointer empty; hence the rule to stay on the
    // GUI thread.
    CaptureTitleRecognizer &get()
    {
        if (!m_recognizer)
            m_recognizer = std::make_unique<CaptureTitleRecognizer>();
        return *m_recognizer;
    }

private:
    std::unique_ptr<CaptureTitleRecognizer> m_recognizer;
};

// The delivery's view of the card stack, which the services own as the shell's quick-access controller.
class StackPresenter : public QuickAccessPresenter
{
public:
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
    // Borrowed: the services own the stack, so the presenter can be called only while that stack
    // lives.
    QuickAccessStackController &m_stack;
};

// The quick-access stack with its clock, its large preview and the thumbnails of restored recordings.
std::unique_ptr<QuickAccessStackController> makeQuickAccess(DesktopEnvironment &environment, LibraryController &library,
    const PreferencesStore &preferences, const std::shared_ptr<InterfaceSound> &sound)
{
    // These three have no parent yet, because the controller that is to own them needs them for
    // its own construction. The setParent calls at the end hand them over; an early return added
    // in between would have to delete them itself.
    auto *clock = new TimerNoticeClock();
    auto *thumbnails = new Thumbnails(std::make_shared<MediaReader>());
    // The preview and the stack get the same thumbnails object.
    auto *preview = new CapturePreview(thumbnails);
    QuickAccessStackController::Environment stack = QuickAccessStackController::Environment::standard(clock);
    stack.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    stack.alert = [&environment](const QString &message, const QString &informative) {
        environment.showAlert(message, informative);
    };
    // Holds a share of the sound player, so it lives at least as long as this callback; the
    // environment in the callbacks above is only a reference and must outlive the controller.
    stack.playDeleteSound = [sound] { sound->play(InterfaceSound::Sound::delete_); };
    stack.preview = preview;
    stack.thumbnails = thumbnails;
    stack.grabKeys = true;
    auto controller = std::make_unique<QuickAccessStackController>(library, preferences, std::move(stack));
    // From here on the controller deletes the three. Qt deletes children in the base QObject
    // destructor, so they still exist while the controller's own destructor runs.
    clock->setParent(controller.get());
    preview->setParent(controller.get());
    thumbnails->setParent(controller.get());
    return controller;
}

// A picture's size in pixels for a journal line: an image 800 wide and 600 high gives 800x600.
QString describe(const QImage &image)
{
    return QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
}

// The callbacks keep references to the journal and the environment, so both must outlive every
// copy of the result. The updates slot may still hold null when this is called, since it is read
// only when the settings ask for the controller.
SettingsEnvironment settingsEnvironment(
    StandInJournal &journal, DesktopEnvironment &environment, const std::shared_ptr<UpdateController *> &updates)
{
    SettingsEnvironment settings;
    settings.loginItemIsOn = [] { return LoginItem::isOn(); };
    settings.setLoginItem = [](bool on) { LoginItem::set(on); };
    // An autostart entry takes effect at once: nothing waits for the user's approval.
    settings.loginNeedsApproval = [] { return false; };
    // Blocks in a nested event loop until the dialog closes, so other events are still handled
    // meanwhile. Cancelling, or accepting without a selection, answers nothing, which lets the
    // caller tell "keep the old folder" from a new choice.
    settings.chooseFolder = [](const QString &start) -> std::optional<QString> {
        QFileDialog dialog(nullptr, QStringLiteral("Choose where Lumatrope saves exported files."));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        // With no start folder the dialog opens where Qt would open it by default.
        if (!start.isEmpty())
            dialog.setDirectory(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    settings.chooseColor = [](const QColor &initial) -> std::optional<QColor> {
        const QColor color = QColorDialog::getColor(initial, nullptr, QStringLiteral("Colour"));
        // QColorDialog reports a cancel as an invalid colour, which becomes nothing here so that
        // it cannot be stored as a choice.
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    };
    // The wallpaper's picture chooser is not built yet.
    settings.choosePicture = [&journal] { journal.record(QStringLiteral("wallpaper.choosePicture")); };
    settings.isGranted = [](PermissionKind kind) { return PermissionKinds::isGranted(kind); };
    settings.showPermissionWindow = [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); };
    settings.openKeyboardSettings = [] { return DesktopSettings::open(DesktopSettings::Page::keyboard); };
    // Dereferenced at each call, not copied now: a copy would keep the null that the slot holds
    // while the settings are being made.
    settings.updates = [updates] { return *updates; };
    // The model store is made when the Screenshots pane first shows it.
    auto models = std::make_shared<std::unique_ptr<SearchModelStore>>();
    // The extra shared pointer is needed because std::function must be copyable and a unique_ptr
    // is not. All copies of this callback therefore share one slot and one store; the returned
    // pointer is borrowed and lasts as long as some copy does.
    settings.searchModels = [models] {
        if (!*models)
            *models = std::make_unique<SearchModelStore>(SearchSetup::modelStore());
        return models->get();
    };
    // Read once, here, so the application version has to be set before the services are made.
    settings.version = QCoreApplication::applicationVersion();
    return settings;
}

} // namespace

// Call on the GUI thread once the application object exists, as timers and window-related objects
// are made here. The journal and the environment are captured by reference in callbacks that
// outlast this call, so both must outlive the returned services.
AppServices makeProgramServices(StandInJournal &journal, DesktopEnvironment &environment, PreferencesStore &preferences,
    PreviousCaptureArea &previousArea, ShortcutStore &shortcuts)
{
    AppServices services;
    services.gate = std::make_unique<CaptureGate>();
    services.errors = std::make_unique<CaptureErrorPresenter>(environment);
    // One connection serves the grabber, the window list and the app lookup (the hot keys keep their own).
    const std::shared_ptr<XcbConnection> display = DisplayConnection::open();
    // A function instead of a list, since panels come and go: the window ids are read each time
    // they are asked for.
    const auto visiblePanels = [] { return HUDPanel::visibleWindowIDs(); };
    services.capture = std::make_unique<CaptureService>(CaptureService::x11Environment(visiblePanels, display));
    CaptureService *capture = services.capture.get();

    auto selection = std::make_unique<OverlaySelectionController>(
        OverlaySelectionController::x11Environment(*capture), preferences);
    // Taken before the move below empties the local pointer; the capture flows need this
    // controller later.
    OverlaySelectionController *selectionController = selection.get();
    services.selection = std::move(selection);

    // What is not built yet is a stand-in; the library window is one of them and shows the library.
    services.libraryWindow = std::make_unique<StandInLibraryWindowController>(journal);
    LibraryWindowController *libraryWindow = services.libraryWindow.get();

    // Both naming callbacks share this holder, so whichever is asked first makes the engine and
    // the other reuses it.
    auto titles = std::make_shared<LazyTitleRecognizer>();
    CaptureLibrary::Environment libraryEnvironment;
    libraryEnvironment.alert = [&environment](const QString &text) {
        environment.showAlert(QStringLiteral("Lumatrope couldn't finish"), text);
    };
    libraryEnvironment.notice = [&environment](const QString &title, const QString &message, const QString &symbol) {
        environment.showNotice(title, message, symbol);
    };
    libraryEnvironment.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    libraryEnvironment.titleLines = [titles](const QImage &image) { return titles->get().lines(image); };
    libraryEnvironment.mediaTitleLines = [titles](const QString &path) { return titles->get().linesInMedia(path); };
    // Shared by the library's own text reading and the background reader further down; it goes
    // when the last callback holding it does.
    auto recognition = std::make_shared<LibraryTextRecognition>();
    libraryEnvironment.recognizeText = [recognition](const QImage &image) { return recognition->recognize(image); };
    libraryEnvironment.showRecognizedText = [&environment](const QString &text) {
        // An empty text changes only the heading: "Hello" shows "Text copied" with Hello beneath,
        // an empty string "No text found" with no message. This only shows the notice; nothing is
        // copied here.
        environment.showNotice(text.isEmpty() ? QStringLiteral("No text found") : QStringLiteral("Text copied"), text,
            QStringLiteral("text.viewfinder"));
    };
    auto editors = std::make_unique<EditorWindowSet>(preferences);
    EditorWindowSet *editorWindows = editors.get();
    services.editors = std::move(editors);
    // The callback uses a raw pointer into services.editors, so an editor may be asked for only
    // while that set lives.
    libraryEnvironment.makeEditor
        = [editorWindows](const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks) {
              return editorWindows->open(image, item, std::move(hooks));
          };
    // Writes a line such as "library.pin 800x600 frame=none" and pins nothing.
    libraryEnvironment.pin = [&journal](const QImage &image, const std::optional<QRect> &frame) {
        journal.record(QStringLiteral("library.pin %1 frame=%2")
                           .arg(describe(image), frame ? QStringLiteral("given") : QStringLiteral("none")));
    };
    libraryEnvironment.openMedia = [&journal](const LibraryItem &item) {
        journal.record(QStringLiteral("library.openMedia %1").arg(item.fileName));
    };
    // The library window shows the library, which is made below.
    auto made = std::make_shared<CaptureLibrary *>(nullptr);
    // The callback's copy of `made` points to the same slot as the local one, so the assignment
    // after the library's construction reaches it. A call during that construction finds null and
    // does nothing.
    libraryEnvironment.showLibraryWindow = [libraryWindow, made] {
        if (libraryWindow && *made)
            libraryWindow->show(**made);
    };
    libraryEnvironment.chooseFile = [] {
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
            QStringLiteral("Images and movies (*.png *.jpg *.jpeg *.gif *.mov *.mp4 *.m4v)"));
    };
    libraryEnvironment.chooseImageDestination
        = [](const QString &folder, const QString &baseName, SaveAsFormat format) {
              return ImageSavePanel(folder, baseName, format).runModal();
          };
    // The dialog opens on the folder with the name filled in: /tmp and a.gif give /tmp/a.gif. A
    // cancel answers an empty string, as it does in chooseFile above.
    libraryEnvironment.chooseDestination = [](const QString &folder, const QString &name) {
        return QFileDialog::getSaveFileName(nullptr, QString(), QDir(folder).filePath(name));
    };
    libraryEnvironment.askForName = [](const QString &stem) { return RenameCaptureDialog::ask(stem); };
    libraryEnvironment.showSavedFiles
        = [&environment](const QString &title, const QString &message, const QStringList &paths) {
              // The paths are copied into the button's action, which may run long after this call
              // has returned.
              environment.notices().show(title, message, QStringLiteral("square.and.arrow.down"),
                  QStringLiteral("Show"), [paths] { FileManagerReveal::reveal(paths); });
          };
    auto library = std::make_unique<CaptureLibrary>(libraryEnvironment, preferences, LibraryLocation::rootPath());
    CaptureLibrary *libraryController = library.get();
    *made = libraryController;
    // The background text reader lives as long as the library; the system bus is opened when it
    // first asks for the power state.
    auto *power = new LowPowerMode(&QDBusConnection::systemBus, libraryController);
    LibraryTextReader::Environment readerEnvironment;
    readerEnvironment.readText = [recognition](const QString &path) { return recognition->readFile(path); };
    // The raw pointer is sound because the power object and the reader both belong to the library.
    readerEnvironment.lowPower = [power] { return power->isOn(); };
    auto *reader = new LibraryTextReader(*libraryController, readerEnvironment, libraryController);
    // The callback above answers only when asked; this connection tells the reader of a change in
    // between. Qt drops it when either object is destroyed.
    QObject::connect(power, &LowPowerMode::powerStateChanged, reader, &LibraryTextReader::powerStateChanged);
    // Empties the local pointer, so the code below goes through libraryController.
    services.library = std::move(library);

    // The desktop covers are not built yet: the flows wait on the stand-in.
    services.desktop = std::make_unique<StandInDesktopController>(journal);

    // One player serves both the shutter and the card stack's delete sound.
    auto sound = std::make_shared<InterfaceSound>(preferences);
    auto lookup = std::make_shared<CaptureAppLookup>(CaptureAppLookup::x11Environment(display));
    ScreenshotDelivery::Environment deliveryEnvironment;
    deliveryEnvironment.playShutter = [sound] { sound->play(InterfaceSound::Sound::shutter); };
    deliveryEnvironment.appForArea = [lookup](const CaptureRegion &region) { return lookup->appForArea(region); };
    deliveryEnvironment.appForScreen = [lookup](const CaptureRegion &region) { return lookup->appForScreen(region); };
    deliveryEnvironment.notice = [&environment](const QString &title, const QString &message, const QString &symbol) {
        environment.showNotice(title, message, symbol);
    };
    deliveryEnvironment.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    auto quickAccess = makeQuickAccess(environment, *libraryController, preferences, sound);
    // Needs the stack before the next line moves it out of the local pointer. The move changes
    // only the owner; the stack keeps its address, so the presenter's reference stays good.
    services.quickAccessPresenter = std::make_unique<StackPresenter>(*quickAccess);
    services.quickAccess = std::move(quickAccess);
    deliveryEnvironment.quickAccess = services.quickAccessPresenter.get();
    // Screens are looked up at each call, so an id whose screen has since been unplugged answers
    // nothing instead of an old scale.
    deliveryEnvironment.displayScale = [](quint32 displayID) -> std::optional<qreal> {
        if (const std::optional<ScreenDescription> screen = ScreenList::find(displayID))
            return screen->scale;
        return std::nullopt;
    };
    deliveryEnvironment.displayFrame = [](quint32 displayID) -> std::optional<QRectF> {
        if (const std::optional<ScreenDescription> screen = ScreenList::find(displayID))
            return screen->frame;
        return std::nullopt;
    };
    // With no screen under the pointer the answer is display 0 at scale 1, so callers always get a
    // usable scale.
    deliveryEnvironment.pointerDisplay = []() -> std::pair<quint32, qreal> {
        QScreen *screen = ScreenHelpers::pointerScreen();
        return screen ? std::pair<quint32, qreal>(ScreenHelpers::displayID(screen), screen->devicePixelRatio())
                      : std::pair<quint32, qreal>(0, 1);
    };
    auto delivery
        = std::make_unique<ScreenshotDelivery>(deliveryEnvironment, *libraryController, previousArea, preferences);
    // A 4K capture leaves tens of megabytes in the allocator's arenas; once the captures have
    // stopped for a moment, they go back to the system.
    auto *trim = new QTimer(delivery.get());
    // Starting a running timer restarts it, so a burst trims once: captures finished at 0, 1 and
    // 1.5 s lead to a single trim at 3.5 s.
    trim->setSingleShot(true);
    trim->setInterval(std::chrono::seconds(2));
    // The trim runs on a pool thread to keep the GUI thread free. Neither lambda captures
    // anything, so a trim still queued when the delivery goes has nothing to lose.
    QObject::connect(
        trim, &QTimer::timeout, [] { QThreadPool::globalInstance()->start([] { MemoryTrim::releaseFreeMemory(); }); });
    // Picks the overload without arguments, which keeps the interval set above.
    QObject::connect(delivery.get(), &ScreenshotDelivery::finished, trim, qOverload<>(&QTimer::start));
    const AreaCaptureFlows::Collaborators collaborators { *services.gate, *selectionController, *capture,
        *services.desktop, preferences, previousArea, *services.errors, environment };
    // The flows take over the delivery, and with it the trim timer, its child.
    services.flows = std::make_unique<AreaCaptureFlows>(
        collaborators, std::move(delivery), std::make_unique<StandInCaptureFlows>(journal));

    // Kept in a local until the announcer has been made from it; the move into services comes
    // after.
    std::unique_ptr<SelfUpdateController> updateController = makeProgramUpdateController(environment.notices());
    services.updateAnnouncer
        = makeProgramUpdateAnnouncer(*updateController, preferences, environment.notices(), display, *libraryWindow);
    services.updates = std::move(updateController);
    services.whatsNew
        = std::make_unique<WhatsNewPresenter>(preferences, Paths::resourceFolder(), UpdateSource::programVersion());
    SetupWindow::Environment setupEnvironment = SetupWindows::desktopEnvironment(preferences);
    setupEnvironment.showPermissionWindow
        = [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); };
    // A small window: it counts for the presence, as the permission windows do, and has no menu bar.
    setupEnvironment.track = [&environment](QWidget *window) {
        // Checked at each call, so the hook may be installed after the services are made; without
        // one the window is simply not reported.
        if (environment.permissionWindows().onWindowMade)
            environment.permissionWindows().onWindowMade(window);
    };
    services.setup = std::make_unique<SetupWindows>(std::move(setupEnvironment), preferences);
    // The update controller is made below; the About pane asks for it when it is shown.
    auto updates = std::make_shared<UpdateController *>(nullptr);
    services.settings = std::make_unique<SettingsWindowController>(
        preferences, shortcuts, settingsEnvironment(journal, environment, updates));

    addStandInServices(services, journal);
    *updates = services.updates.get();
    // Returning moves owners, not the objects they own, so the pointers and references handed out
    // above stay valid.
    return services;
}
