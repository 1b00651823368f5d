#include "Framewright/Services/ProgramServices.h"

#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Selection/SelectionController.h"
#include "Framewright/Services/StandIns/StandInCapture.h"
#include "Framewright/Services/StandIns/StandInJournal.h"
#include "Framewright/Services/StandIns/StandInQuickAccessPresenter.h"
#include "Framewright/Services/StandIns/StandInServices.h"
#include "Framewright/Shell/InterfaceSound.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightCore/Text/RecognizedText.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/Text/TesseractTextRecognizer.h"

#include <QFileDialog>
#include <QPromise>
#include <QScreen>
#include <QThreadPool>

#include <memory>

namespace {

// The whole text of a picture in reading order. The library's own text recognition arrives with a
// later part of the program; until then each request reads the picture with a Tesseract engine of its
// own on a worker thread.
QFuture<QString> recognizeText(const QImage &image)
{
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    QThreadPool::globalInstance()->start([promise, image] {
        QString text;
        if (std::unique_ptr<TesseractTextRecognizer> engine = TesseractTextRecognizer::create()) {
            QList<RecognizedText::Piece> pieces;
            const qreal w = image.width(), h = image.height();
            for (const RecognizedTextLine &line : engine->recognizeLines(image, 96)) {
                const QRectF b(line.box);
                pieces.append(
                    { line.text, QRectF(b.x() / w, 1 - (b.y() + b.height()) / h, b.width() / w, b.height() / h) });
            }
            text = RecognizedText::text(pieces, QSizeF(w, h));
        }
        promise->addResult(text);
        promise->finish();
    });
    return future;
}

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
    libraryEnvironment.recognizeText = recognizeText;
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
    auto library = std::make_unique<CaptureLibrary>(libraryEnvironment, preferences, LibraryLocation::rootPath());
    CaptureLibrary *libraryController = library.get();
    *made = libraryController;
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
