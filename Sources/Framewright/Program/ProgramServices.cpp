#include "Framewright/Program/ProgramServices.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureBar.h"
#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Framewright/Capture/CoachTips.h"
#include "Framewright/Capture/DesktopCovers.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Capture/WallpaperPicture.h"
#include "Framewright/Capture/WindowCaptureFlows.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Editor/EditorWindowSet.h"
#include "Framewright/Editor/ImageSavePanel.h"
#include "Framewright/Editor/MediaViewerSet.h"
#include "Framewright/History/CaptureHistoryPanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextReader.h"
#include "Framewright/Library/LibraryTextRecognition.h"
#include "Framewright/Library/RecoveredCaptures.h"
#include "Framewright/Library/RenameCaptureDialog.h"
#include "Framewright/Library/Window/LibraryWindowService.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/Notes/DictationBackend.h"
#include "Framewright/Notes/NoteServices.h"
#include "Framewright/Notes/NoteWriterBackend.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Pins/PinBoard.h"
#include "Framewright/Program/ProgramRecording.h"
#include "Framewright/Program/ProgramScrolling.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/QuickAccess/ShutterFlight.h"
#include "Framewright/QuickAccess/TextToastController.h"
#include "Framewright/Recording/DesktopRecordBarPreviews.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "Framewright/Recording/RecordingSettingsForm.h"
#include "Framewright/Recording/RecordingStart.h"
#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Scrolling/ScrollingStart.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Search/SearchSetup.h"
#include "Framewright/Selection/SelectionController.h"
#include "Framewright/Settings/SettingsWindowController.h"
#include "Framewright/Setup/SetupWindows.h"
#include "Framewright/Shell/InterfaceSound.h"
#include "Framewright/Shell/LoginItem.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Updates/ProgramUpdates.h"
#include "Framewright/Updates/QuietUpdateAnnouncer.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateSource.h"
#include "Framewright/Updates/WhatsNewPresenter.h"
#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"
#include "FramewrightSearch/Runner/RecognitionTurns.h"
#include "FramewrightSearch/Store/SearchModelStore.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Paths/Paths.h"
#include "Platform/Permissions/DesktopSettings.h"
#include "Platform/Power/LowPowerMode.h"
#include "Platform/Process/MemoryTrim.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/X11CapturePlatform.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

// The title recogniser, made when it is first asked: its engine costs start-up time and memory that
// nobody needs until a capture is named by its content. GUI thread only.
class LazyTitleRecognizer
{
public:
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
    QuickAccessStackController &m_stack;
};

// The quick-access stack with its clock, its large preview and the thumbnails of restored recordings.
std::unique_ptr<QuickAccessStackController> makeQuickAccess(DesktopEnvironment &environment, LibraryController &library,
    const PreferencesStore &preferences, const std::shared_ptr<InterfaceSound> &sound, Thumbnails *thumbnails,
    CoachTips *coachTips, MediaViewerSet &viewers, ScreenshotSearchController *search)
{
    auto *clock = new TimerNoticeClock();
    auto *preview = new CapturePreview(thumbnails);
    QuickAccessStackController::Environment stack = QuickAccessStackController::Environment::standard(clock);
    stack.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    stack.alert = [&environment](const QString &message, const QString &informative) {
        environment.showAlert(message, informative);
    };
    stack.playDeleteSound = [sound] { sound->play(InterfaceSound::Sound::delete_); };
    // A recording opened from its card plays at once.
    stack.playRecording = [&viewers, &library](const LibraryItem &item) { viewers.show(item, library, true); };
    stack.preview = preview;
    stack.thumbnails = thumbnails;
    stack.grabKeys = true;
    stack.coachTips = coachTips;
    stack.search = search;
    auto controller = std::make_unique<QuickAccessStackController>(library, preferences, std::move(stack));
    clock->setParent(controller.get());
    preview->setParent(controller.get());
    coachTips->setParent(controller.get());
    return controller;
}

// The program's one model store, shared by the settings and the search; made when first asked for.
using ModelStoreHolder = std::shared_ptr<std::unique_ptr<SearchModelStore>>;

SearchModelStore &modelStore(const ModelStoreHolder &models)
{
    if (!*models)
        *models = std::make_unique<SearchModelStore>(SearchSetup::modelStore());
    return **models;
}

// The web search of captures: the recogniser and its turns are made at the first search.
// The program's one recogniser, shared by the search and the AI notes; made when first asked for.
std::function<LocalScreenshotRecognizer &()> makeRecognizer()
{
    struct Recognition
    {
        RecognitionTurns turns;
        std::unique_ptr<LocalScreenshotRecognizer> recognizer;
    };
    auto recognition = std::make_shared<Recognition>();
    return [recognition]() -> LocalScreenshotRecognizer & {
        if (!recognition->recognizer)
            recognition->recognizer
                = std::make_unique<LocalScreenshotRecognizer>(SearchSetup::recognizer(&recognition->turns));
        return *recognition->recognizer;
    };
}

std::unique_ptr<LocalScreenshotSearchController> makeScreenshotSearch(const ModelStoreHolder &models,
    PreferencesStore &preferences, const std::function<LocalScreenshotRecognizer &()> &recognizer)
{
    LocalScreenshotSearchController::Environment search;
    search.store = [models]() -> SearchModelStore & { return modelStore(models); };
    search.recognizer = recognizer;
    // xdg-open (or the desktop's opener) gets the address as one argument: no shell sees the words.
    search.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    search.reduceMotion = [] { return Motion::reduceMotion(); };
    return std::make_unique<LocalScreenshotSearchController>(std::move(search), preferences);
}

SettingsEnvironment settingsEnvironment(PreferencesStore &preferences, DesktopEnvironment &environment,
    const std::shared_ptr<UpdateController *> &updates, const ModelStoreHolder &models)
{
    SettingsEnvironment settings;
    settings.loginItemIsOn = [] { return LoginItem::isOn(); };
    settings.setLoginItem = [](bool on) { LoginItem::set(on); };
    // An autostart entry takes effect at once: nothing waits for the user's approval.
    settings.loginNeedsApproval = [] { return false; };
    settings.chooseFolder = [](const QString &start) -> std::optional<QString> {
        QFileDialog dialog(nullptr, QStringLiteral("Choose where Lumatrope saves exported files."));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        if (!start.isEmpty())
            dialog.setDirectory(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    settings.chooseColor = [](const QColor &initial) -> std::optional<QColor> {
        const QColor color = QColorDialog::getColor(initial, nullptr, QStringLiteral("Colour"));
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    };
    settings.choosePicture = [&preferences, &environment] {
        QFileDialog dialog(nullptr, QString(),
            QStringLiteral("Choose a picture for behind window screenshots and over the desktop icons."));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.tif *.tiff)"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const WallpaperPicture::Outcome outcome = WallpaperPicture::store(dialog.selectedFiles().constFirst(),
            Paths::wallpaperFolder(), preferences, WallpaperPicture::systemFiles());
        if (!outcome.fileName)
            environment.showAlert(QStringLiteral("Lumatrope couldn't use this picture"), outcome.error);
    };
    settings.isGranted = [](PermissionKind kind) { return PermissionKinds::isGranted(kind); };
    settings.showPermissionWindow = [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); };
    settings.openKeyboardSettings = [] { return DesktopSettings::open(DesktopSettings::Page::keyboard); };
    settings.updates = [updates] { return *updates; };
    // The model store is made when the Screenshots pane first shows it, or at the first search.
    settings.searchModels = [models] { return &modelStore(models); };
    settings.version = QCoreApplication::applicationVersion();
    return settings;
}

// The library window over the program's library. Its preview lives as long as the library, which
// outlives the window.
std::unique_ptr<LibraryWindowController> makeLibraryWindow(CaptureLibrary &library, PreferencesStore &preferences,
    const ShortcutStore &shortcuts, Thumbnails *thumbnails, QPointer<LocalScreenshotSearchController> search,
    const NoteServices &notes)
{
    auto *preview = new CapturePreview(thumbnails, &library);
    LibraryWindow::Environment environment;
    QPointer<CaptureLibrary> guard(&library);
    environment.capture = [guard](CaptureAction action) {
        if (guard && guard->onCapture())
            guard->onCapture()(action);
    };
    environment.reduceMotion = [] { return Motion::reduceMotion(); };
    // The inspector's search button follows the capture's own search, which it can also stop.
    environment.search.isSearching = [search](const QUuid &id) { return search && search->isSearching(id); };
    environment.search.cancel = [search](const QUuid &id) {
        if (search)
            search->cancel(id);
    };
    environment.search.outcome = [search](const QUuid &id) -> std::optional<QString> {
        const std::optional<ScreenshotSearchController::Outcome> outcome = search ? search->outcome(id) : std::nullopt;
        return outcome ? std::optional<QString>(outcome->message) : std::nullopt;
    };
    environment.search.changes = search.data();
    environment.notes = notes;
    return std::make_unique<LibraryWindowService>(
        preferences, shortcuts, *thumbnails, *preview, std::move(environment));
}

} // namespace

AppServices makeProgramServices(DesktopEnvironment &environment, PreferencesStore &preferences,
    PreviousCaptureArea &previousArea, ShortcutStore &shortcuts)
{
    AppServices services;
    services.gate = std::make_unique<CaptureGate>();
    services.errors = std::make_unique<CaptureErrorPresenter>(environment);
    // The display system's platform, chosen once at start. On X11 one connection serves the grabber, the
    // window list, the app lookup, the wheel and the idle time (the hot keys keep their own).
    CapturePlatform &platform = CapturePlatform::session();
    // Grabs leave out the panels and the pictures still flying to their cards.
    const auto visiblePanels = [] { return HUDPanel::visibleWindowIDs() | ShutterFlight::visibleWindowIDs(); };
    services.capture = std::make_unique<CaptureService>(CaptureService::platformEnvironment(platform, visiblePanels));
    CaptureService *capture = services.capture.get();

    auto selection = std::make_unique<OverlaySelectionController>(
        OverlaySelectionController::serviceEnvironment(*capture), preferences);
    OverlaySelectionController *selectionController = selection.get();
    services.selection = std::move(selection);

    // The library window is made below, once the library it shows exists.
    auto libraryWindowMade = std::make_shared<LibraryWindowController *>(nullptr);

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
    auto recognition = std::make_shared<LibraryTextRecognition>();
    libraryEnvironment.recognizeText = [recognition](const QImage &image) { return recognition->recognize(image); };
    // The toast and its "Text" window live as long as the library that shows them.
    auto *toasts = new TextToastController([&environment](QWidget *window) {
        if (environment.permissionWindows().onWindowMade)
            environment.permissionWindows().onWindowMade(window);
    });
    libraryEnvironment.showRecognizedText = [toasts](const QString &text) { toasts->show(text); };
    // One cache of thumbnails for the library window, the cards, the history and the viewers. The
    // library holds it once made: it outlives every one of them.
    auto *thumbnails = new Thumbnails(std::make_shared<MediaReader>());
    auto editors = std::make_unique<EditorWindowSet>(preferences, thumbnails);
    EditorWindowSet *editorWindows = editors.get();
    services.editors = std::move(editors);
    libraryEnvironment.makeEditor
        = [editorWindows](const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks) {
              return editorWindows->open(image, item, std::move(hooks));
          };
    auto pins = std::make_unique<PinBoard>();
    PinBoard *pinBoard = pins.get();
    services.pins = std::move(pins);
    libraryEnvironment.pin
        = [pinBoard](const QImage &image, const std::optional<QRect> &frame) { pinBoard->show(image, frame); };
    // The library window shows the library, which is made below.
    auto made = std::make_shared<CaptureLibrary *>(nullptr);
    editorWindows->viewers().setAlert([&environment](const QString &text) {
        environment.showAlert(QStringLiteral("Lumatrope couldn't finish"), text);
    });
    libraryEnvironment.openMedia = [editorWindows, made](const LibraryItem &item) {
        if (*made)
            editorWindows->viewers().show(item, **made, false);
    };
    // The window lists the records its library's store keeps, read by a worker at start (below): shown
    // before that read has ended, it would read the index on this thread.
    auto indexRead = std::make_shared<QFuture<void>>();
    libraryEnvironment.showLibraryWindow = [libraryWindowMade, made, indexRead] {
        if (!*libraryWindowMade || !*made)
            return;
        if (!indexRead->isFinished()) {
            indexRead->then(*made, [libraryWindowMade, made] { (*libraryWindowMade)->show(**made); });
            return;
        }
        (*libraryWindowMade)->show(**made);
    };
    libraryEnvironment.chooseFile = [] {
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
            QStringLiteral("Images and movies (*.png *.jpg *.jpeg *.gif *.mov *.mp4 *.m4v)"));
    };
    libraryEnvironment.chooseImageDestination
        = [](const QString &folder, const QString &baseName, SaveAsFormat format) {
              return ImageSavePanel(folder, baseName, format).runModal();
          };
    libraryEnvironment.chooseDestination = [](const QString &folder, const QString &name) {
        return QFileDialog::getSaveFileName(nullptr, QString(), QDir(folder).filePath(name));
    };
    libraryEnvironment.askForName = [](const QString &stem) { return RenameCaptureDialog::ask(stem); };
    libraryEnvironment.showSavedFiles
        = [&environment](const QString &title, const QString &message, const QStringList &paths) {
              environment.notices().show(title, message, QStringLiteral("square.and.arrow.down"),
                  QStringLiteral("Show"), [paths] { FileManagerReveal::reveal(paths); });
          };
    const auto models = std::make_shared<std::unique_ptr<SearchModelStore>>();
    const std::function<LocalScreenshotRecognizer &()> recognizer = makeRecognizer();
    std::unique_ptr<LocalScreenshotSearchController> search = makeScreenshotSearch(models, preferences, recognizer);
    // The library may outlive the search at the end: it then finds no search to start or stop.
    QPointer<LocalScreenshotSearchController> searchController = search.get();
    services.search = std::move(search);
    libraryEnvironment.search = [searchController](const QImage &image, const QUuid &sourceID, QWidget *presenting,
                                    std::function<void()> onFinish) {
        return searchController && searchController->search(image, presenting, sourceID, std::move(onFinish));
    };
    libraryEnvironment.cancelSearch = [searchController](const QUuid &sourceID) {
        if (searchController)
            searchController->cancel(sourceID);
    };
    auto library = std::make_unique<CaptureLibrary>(libraryEnvironment, preferences, LibraryLocation::rootPath());
    CaptureLibrary *libraryController = library.get();
    *made = libraryController;
    // What an interrupted run left is tidied before any save of this run.
    libraryController->sweepLeftovers([&environment](const QStringList &recovered) {
        RecoveredCaptures::announce(recovered, environment.notices());
    });
    // A copy of the store shares the records it reads with the library's own.
    *indexRead = QtConcurrent::run([store = libraryController->store()] { (void)store.load(); });
    toasts->setParent(libraryController);
    thumbnails->setParent(libraryController);
    // The background text reader lives as long as the library; the system bus is opened when it
    // first asks for the power state.
    auto *power = new LowPowerMode(&QDBusConnection::systemBus, libraryController);
    LibraryTextReader::Environment readerEnvironment;
    readerEnvironment.readText = [recognition](const QString &path) { return recognition->readFile(path); };
    readerEnvironment.lowPower = [power] { return power->isOn(); };
    readerEnvironment.parallelReads = recognition->backgroundReads();
    auto *reader = new LibraryTextReader(*libraryController, readerEnvironment, libraryController);
    QObject::connect(power, &LowPowerMode::powerStateChanged, reader, &LibraryTextReader::powerStateChanged);
    services.library = std::move(library);
    // Notes: dictation and the AI note writer live as long as the library the notes are stored in.
    NoteServices notes;
    notes.setLibrary(*libraryController);
    notes.dictation = new DictationService(std::make_unique<SystemDictationBackend>(), libraryController);
    notes.writing = new SearchNoteWriterBackend(
        searchController.data(), recognizer, [models] { return modelStore(models).directory(); }, libraryController);
    notes.reduceMotion = [] { return Motion::reduceMotion(); };
    editorWindows->setNotes(notes);
    editorWindows->setSearch(searchController.data());
    services.libraryWindow
        = makeLibraryWindow(*libraryController, preferences, shortcuts, thumbnails, searchController, notes);
    *libraryWindowMade = services.libraryWindow.get();
    LibraryWindowController *libraryWindow = services.libraryWindow.get();

    services.desktop = DesktopCovers::make(*capture, preferences);

    auto sound = std::make_shared<InterfaceSound>(preferences);
    auto lookup = std::make_shared<CaptureAppLookup>(CaptureAppLookup::platformEnvironment(platform));
    ScreenshotDelivery::Environment deliveryEnvironment;
    deliveryEnvironment.playShutter = [sound] { sound->play(InterfaceSound::Sound::shutter); };
    deliveryEnvironment.appForArea = [lookup](const CaptureRegion &region) { return lookup->areaQuery(region); };
    deliveryEnvironment.appForScreen = [lookup](const CaptureRegion &region) { return lookup->screenQuery(region); };
    deliveryEnvironment.notice = [&environment](const QString &title, const QString &message, const QString &symbol) {
        environment.showNotice(title, message, symbol);
    };
    deliveryEnvironment.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    deliveryEnvironment.prepareTextReading = [recognition] { recognition->prepare(); };
    // One callout at a time for the tips of the quick-access stack and the capture bar.
    auto *tipClock = new TimerNoticeClock();
    auto *coachTips = new CoachTips({ preferences, shortcuts, *tipClock });
    tipClock->setParent(coachTips);
    auto quickAccess = makeQuickAccess(environment, *libraryController, preferences, sound, thumbnails, coachTips,
        editorWindows->viewers(), searchController.data());
    QPointer<QuickAccessStackController> stack = quickAccess.get();
    services.quickAccessPresenter = std::make_unique<StackPresenter>(*quickAccess);
    services.quickAccess = std::move(quickAccess);
    deliveryEnvironment.quickAccess = services.quickAccessPresenter.get();
    // The capture history brings a capture back as the stack brings back any library item: a movie or
    // a GIF as a recording card, which plays it, never as a picture for the image editor.
    services.captureHistory
        = std::make_unique<CaptureHistoryPanel>(*thumbnails, [stack, libraryController](const LibraryItem &item) {
              if (const std::optional<LibraryItem> current = libraryController->current(item); current && stack)
                  stack->restore(*current);
          });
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
    trim->setSingleShot(true);
    trim->setInterval(std::chrono::seconds(2));
    QObject::connect(
        trim, &QTimer::timeout, [] { QThreadPool::globalInstance()->start([] { MemoryTrim::releaseFreeMemory(); }); });
    QObject::connect(delivery.get(), &ScreenshotDelivery::finished, trim, qOverload<>(&QTimer::start));
    const AreaCaptureFlows::Collaborators collaborators { *services.gate, *selectionController, *capture,
        *services.desktop, preferences, previousArea, *services.errors, environment };
    auto areaFlows = std::make_unique<AreaCaptureFlows>(collaborators, std::move(delivery), nullptr);
    // The take is made now, for Record Screen; the delegate takes it over when it first asks for it.
    ProgramRecording recording
        = makeProgramRecording({ environment, *libraryController, *services.quickAccessPresenter, preferences,
                                   *services.gate, *selectionController, lookup, sound,
                                   [titles]() -> CaptureTitleRecognizer & { return titles->get(); }, &shortcuts },
            areaFlows.get());
    areaFlows->setRecordingStart(recording.start);
    // The record bar and the recording settings form share the inputs; the settings window is made below.
    auto settingsWindow = std::make_shared<SettingsController *>(nullptr);
    auto recordingInputs = std::make_shared<RecordingInputs>(preferences, environment.permissionWindows());
    const RecordingControlsParts recordingControls { preferences, *recordingInputs, shortcuts,
        RecordingControlsParts::Devices::system(),
        [] { return PermissionKinds::isGranted(PermissionKind::keystrokes); },
        [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); }, &environment.notices() };
    {
        auto bars = std::make_unique<RecordingStart::RecordBars>(
            RecordingStart::RecordBars { recordingControls, recordingInputs,
                std::make_shared<DesktopRecordBarPreviews>(DesktopRecordBarPreviews::system(&environment.notices())),
                [settingsWindow] {
                    if (*settingsWindow)
                        (*settingsWindow)->show(SettingsPane::recording);
                },
                [take = QPointer<RecordingTake>(recording.take.get())](std::unique_ptr<LiveCameraBubble> bubble) {
                    if (take)
                        take->adoptCameraBubble(std::move(bubble));
                } });
        recording.start->setRecordBars(std::move(bars));
    }
    const QPointer<RecordingTake> take(recording.take.get());
    services.makeRecorder
        = [take = std::make_shared<std::unique_ptr<RecordingTake>>(std::move(recording.take))](LibraryController &,
              CaptureService &) -> std::unique_ptr<RecordingController> { return std::move(*take); };
    // The scrolling controller is made now, for Scrolling Capture; the delegate takes it over likewise.
    ProgramScrolling scrolling
        = makeProgramScrolling(environment, *capture, platform, *selectionController, *areaFlows);
    areaFlows->setScrollingStart(scrolling.start);
    services.makeScrolling
        = [controller = std::make_shared<std::unique_ptr<ScrollingCapture>>(std::move(scrolling.controller))](
              CaptureService &) -> std::unique_ptr<ScrollingController> { return std::move(*controller); };
    // The window picker and the self-timer wrap the area flows, whose captures they end in.
    const WindowCaptureFlows::Collaborators windowCollaborators { *services.gate, *capture, preferences,
        *services.errors, environment };
    auto windowFlows = std::make_unique<WindowCaptureFlows>(windowCollaborators,
        WindowCaptureFlows::platformEnvironment(
            *capture, preferences, platform, [lookup](quint32 windowID) { return lookup->appForWindow(windowID); }),
        std::move(areaFlows));
    auto *captureBar = new CaptureBarController(
        { preferences, shortcuts, *services.gate, [take] { return take && take->isActive(); },
            [settingsWindow] {
                if (*settingsWindow)
                    (*settingsWindow)->show(std::nullopt);
            },
            coachTips },
        *windowFlows, windowFlows.get());
    windowFlows->setCaptureBar(captureBar);
    services.flows = std::move(windowFlows);

    std::unique_ptr<SelfUpdateController> updateController
        = makeProgramUpdateController(environment.notices(), preferences);
    services.updateAnnouncer
        = makeProgramUpdateAnnouncer(*updateController, preferences, environment.notices(), platform, *libraryWindow);
    services.updates = std::move(updateController);
    services.whatsNew
        = std::make_unique<WhatsNewPresenter>(preferences, Paths::resourceFolder(), UpdateSource::programVersion());
    SetupWindow::Environment setupEnvironment = SetupWindows::desktopEnvironment(preferences);
    setupEnvironment.showPermissionWindow
        = [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); };
    // A small window: it counts for the presence, as the permission windows do, and has no menu bar.
    setupEnvironment.track = [&environment](QWidget *window) {
        if (environment.permissionWindows().onWindowMade)
            environment.permissionWindows().onWindowMade(window);
    };
    services.setup = std::make_unique<SetupWindows>(std::move(setupEnvironment), preferences);
    // The update controller is made below; the About pane asks for it when it is shown.
    auto updates = std::make_shared<UpdateController *>(nullptr);
    SettingsEnvironment settingsParts = settingsEnvironment(preferences, environment, updates, models);
    settingsParts.search = [searchController] { return searchController.data(); };
    settingsParts.makeRecordingForm = [recordingControls, recordingInputs](QWidget *parent) -> QWidget * {
        return new RecordingSettingsForm(recordingControls, false, {}, {}, parent);
    };
    services.settings = std::make_unique<SettingsWindowController>(preferences, shortcuts, std::move(settingsParts));
    *settingsWindow = services.settings.get();

    *updates = services.updates.get();
    return services;
}
