#include "Framewright/Services/ProgramServices.h"

#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Editor/ImageSavePanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextReader.h"
#include "Framewright/Library/LibraryTextRecognition.h"
#include "Framewright/Library/RenameCaptureDialog.h"
#include "Framewright/Selection/SelectionController.h"
#include "Framewright/Services/StandIns/StandInCapture.h"
#include "Framewright/Services/StandIns/StandInJournal.h"
#include "Framewright/Services/StandIns/StandInQuickAccessPresenter.h"
#include "Framewright/Services/StandIns/StandInServices.h"
#include "Framewright/Shell/InterfaceSound.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Library/LibraryLocation.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Power/LowPowerMode.h"
#include "Platform/Screens/ScreenList.h"

#include <QDir>
#include <QFileDialog>
#include <QScreen>

#include <memory>

namespace {

QString describe(const QImage &image)
{
    return QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
}

} // namespace

AppServices makeProgramServices(StandInJournal &journal, DesktopEnvironment &environment, PreferencesStore &preferences,
    PreviousCaptureArea &previousArea)
{
    AppServices services = makeStandInServices(journal, LibraryLocation::rootPath());
    const auto visiblePanels = [] { return HUDPanel::visibleWindowIDs(); };
    services.capture = std::make_unique<CaptureService>(CaptureService::x11Environment(visiblePanels));

    auto selection
        = std::make_unique<OverlaySelectionController>(OverlaySelectionController::x11Environment(), preferences);
    OverlaySelectionController *selectionController = selection.get();
    services.selection = std::move(selection);

    auto titles = std::make_shared<CaptureTitleRecognizer>();
    LibraryWindowController *libraryWindow = services.libraryWindow.get();
    CaptureLibrary::Environment libraryEnvironment;
    libraryEnvironment.alert = [&environment](const QString &text) {
        environment.showAlert(QStringLiteral("Lumatrope couldn't finish"), text);
    };
    libraryEnvironment.notice = [&environment](const QString &title, const QString &message, const QString &symbol) {
        environment.showNotice(title, message, symbol);
    };
    libraryEnvironment.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    libraryEnvironment.titleLines = [titles](const QImage &image) { return titles->lines(image); };
    libraryEnvironment.mediaTitleLines = [titles](const QString &path) { return titles->linesInMedia(path); };
    auto recognition = std::make_shared<LibraryTextRecognition>();
    libraryEnvironment.recognizeText = [recognition](const QImage &image) { return recognition->recognize(image); };
    libraryEnvironment.showRecognizedText = [&environment](const QString &text) {
        environment.showNotice(text.isEmpty() ? QStringLiteral("No text found") : QStringLiteral("Text copied"), text,
            QStringLiteral("text.viewfinder"));
    };
    libraryEnvironment.openEditor = [&journal](const QImage &image, const std::optional<LibraryItem> &item) {
        journal.record(QStringLiteral("library.openEditor %1 %2")
                           .arg(describe(image), item ? item->fileName : QStringLiteral("none")));
    };
    libraryEnvironment.pin = [&journal](const QImage &image, const std::optional<QRect> &frame) {
        journal.record(QStringLiteral("library.pin %1 frame=%2")
                           .arg(describe(image), frame ? QStringLiteral("given") : QStringLiteral("none")));
    };
    libraryEnvironment.openMedia = [&journal](const LibraryItem &item) {
        journal.record(QStringLiteral("library.openMedia %1").arg(item.fileName));
    };
    // The library window shows the library, which is made below.
    auto made = std::make_shared<CaptureLibrary *>(nullptr);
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
    libraryEnvironment.chooseDestination = [](const QString &folder, const QString &name) {
        return QFileDialog::getSaveFileName(nullptr, QString(), QDir(folder).filePath(name));
    };
    libraryEnvironment.askForName = [](const QString &stem) { return RenameCaptureDialog::ask(stem); };
    libraryEnvironment.showSavedFiles
        = [&environment](const QString &title, const QString &message, const QStringList &paths) {
              environment.notices().show(title, message, QStringLiteral("square.and.arrow.down"),
                  QStringLiteral("Show"), [paths] { FileManagerReveal::reveal(paths); });
          };
    auto library = std::make_unique<CaptureLibrary>(libraryEnvironment, preferences, LibraryLocation::rootPath());
    CaptureLibrary *libraryController = library.get();
    *made = libraryController;
    // The background text reader lives as long as the library.
    auto *power = new LowPowerMode(QDBusConnection::systemBus(), libraryController);
    LibraryTextReader::Environment readerEnvironment;
    readerEnvironment.readText = [recognition](const QString &path) { return recognition->readFile(path); };
    readerEnvironment.lowPower = [power] { return power->isOn(); };
    auto *reader = new LibraryTextReader(*libraryController, readerEnvironment, libraryController);
    QObject::connect(power, &LowPowerMode::powerStateChanged, reader, &LibraryTextReader::powerStateChanged);
    services.library = std::move(library);

    auto sound = std::make_shared<InterfaceSound>(preferences);
    auto cards = std::make_shared<StandInQuickAccessPresenter>(journal);
    auto lookup = std::make_shared<CaptureAppLookup>(CaptureAppLookup::x11Environment());
    CaptureService *capture = services.capture.get();
    services.makeFlows = [&journal, &environment, &preferences, &previousArea, selectionController, capture,
                             libraryController, sound, cards, lookup](AppDelegate &delegate) {
        ScreenshotDelivery::Environment deliveryEnvironment;
        deliveryEnvironment.playShutter = [sound] { sound->play(InterfaceSound::Sound::shutter); };
        deliveryEnvironment.appForArea = [lookup](const CaptureRegion &region) { return lookup->appForArea(region); };
        deliveryEnvironment.appForScreen
            = [lookup](const CaptureRegion &region) { return lookup->appForScreen(region); };
        deliveryEnvironment.notice = [&environment](const QString &title, const QString &message,
                                         const QString &symbol) { environment.showNotice(title, message, symbol); };
        deliveryEnvironment.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
        QPointer<AppDelegate> self(&delegate);
        deliveryEnvironment.previousAreaChanged = [self] {
            if (self)
                self->refreshPreviousAreaAvailability();
        };
        deliveryEnvironment.quickAccess = cards.get();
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
        return std::make_unique<AreaCaptureFlows>(delegate, *selectionController, *capture, std::move(delivery),
            std::make_unique<StandInCaptureFlows>(journal));
    };
    return services;
}
