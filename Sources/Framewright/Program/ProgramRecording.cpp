#include "Framewright/Program/ProgramRecording.h"

#include "Framewright/Library/LibraryFileCopy.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Framewright/Capture/RecordingDelivery.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Design/QuestionDialog.h"
#include "Framewright/Editor/EditorRedactionChoice.h"
#include "Framewright/Recording/DesktopRecordBarPreviews.h"
#include "Framewright/Recording/DrawingToolRow.h"
#include "Framewright/Recording/InkShapeAnnotation.h"
#include "Framewright/Recording/PanelRecordingCountdown.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "Framewright/Recording/RecordingStart.h"
#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/RecordingHUD/TakeControls.h"
#include "Framewright/Services/DrawingOverlay.h"
#include "Framewright/Services/LibraryController.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Recording/ScreenRecordingSession.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/Windows/FloatingWindowHints.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>

namespace {

bool namingByContent(const PreferencesStore &preferences)
{
    return GeneralSettings(preferences.completeView()).namesByContent;
}

} // namespace

ProgramRecording makeProgramRecording(const ProgramRecordingParts &parts, QObject *owner)
{
    DesktopEnvironment &environment = parts.environment;
    LibraryController &library = parts.library;
    PreferencesStore &preferences = parts.preferences;
    const auto titles = parts.titles;

    RecordingTake::Environment take;
    take.makeSession = [](const CaptureRegion &region, const RecordingOptions &options) -> RecordingTake::SessionMade {
        ScreenRecordingSession::Created made = ScreenRecordingSession::create(region, options);
        if (auto *error = std::get_if<RecordingError>(&made))
            return *error;
        return std::unique_ptr<RecordingSession>(std::move(std::get<0>(made)));
    };
    take.prepareSession = [] { ScreenRecordingSession::prepare(); };
    take.makeCountdown = [](QObject *parent) -> RecordingCountdown * { return new PanelRecordingCountdown(parent); };
    take.area = [](const CaptureRegion &region) -> std::optional<QRect> {
        const std::optional<ScreenDescription> screen = ScreenList::find(region.displayID);
        if (!screen)
            return std::nullopt;
        return region.rect.translated(screen->geometry.topLeft()).toAlignedRect();
    };
    take.appForArea = [lookup = parts.lookup](const CaptureRegion &region) { return lookup->areaQuery(region); };
    take.play = [sound = parts.sound](InterfaceSound::Sound which) { sound->play(which); };
    take.alert = [&environment](const QString &message, const QString &text) { environment.showAlert(message, text); };
    take.ask = &QuestionDialog::ask;
    take.showPermissionWindow = [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); };
    // The take exists only once its environment is complete; the controls reach it through this.
    auto made = std::make_shared<QPointer<RecordingTake>>();
    take.showControls = [made, &environment, shortcuts = parts.shortcuts](
                            const QRect &area, const RecordingOptions &options) -> std::unique_ptr<QObject> {
        RecordingTake *running = *made;
        TakeControls::Parts controls;
        controls.model = running ? &running->model() : nullptr;
        controls.statusItem = running ? running->statusItem() : nullptr;
        controls.shortcuts = shortcuts;
        if (running)
            controls.foldFrom = running->takeFoldFrom();
        controls.isDrawing = [made] {
            const RecordingTake *current = *made;
            return current && current->drawing() && current->drawing()->isDrawing();
        };
        controls.notice = [&environment](const QString &title, const QString &message, const QString &symbol,
                              const QString &actionTitle, std::function<void()> action) {
            environment.notices().show(title, message, symbol, actionTitle, std::move(action));
        };
        controls.showKeystrokePermission
            = [&environment] { environment.showPermissionWindow(PermissionKind::keystrokes); };
        auto shown = std::make_unique<TakeControls>(area, options, std::move(controls));
        if (running)
            QObject::connect(shown.get(), &TakeControls::stopRequested, running, &RecordingTake::stopAction);
        return shown;
    };
    take.showDrawing = [&preferences](
                           const QRect &area, const RecordingOptions &options, DrawingCanvas::StillRequest stills) {
        DrawingCanvas::Settings settings;
        settings.tool = options.settings.drawingTool;
        settings.color = options.settings.drawingColor;
        settings.size = options.settings.drawingSize;
        settings.fadeDelay = options.settings.drawingFadeDelay;
        settings.redaction = InkShapeAnnotation::inkRedaction(EditorRedactionChoice::saved(&preferences));
        auto overlay = std::make_unique<LiveDrawingOverlay>(
            area, settings, FloatingWindowHints::compositorRunning(), &preferences);
        // The clock of the session's grabs, so that a cover finds the grab made before its press.
        overlay->canvas()->setClock(
            [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); });
        overlay->canvas()->setStillRequest(std::move(stills));
        // The next take starts with the tool, colour and size of this one; the laser and the
        // spotlight are not kept as the tool.
        DrawingCanvas *canvas = overlay->canvas();
        QObject::connect(canvas, &DrawingCanvas::changed, canvas, [&preferences, canvas] {
            using Key = RecordingSettings::Key;
            const bool keepsTool = InkTools::leavesMarks(canvas->tool());
            const RecordingSettings stored(preferences.completeView());
            if (stored.drawingColor == canvas->color() && stored.drawingSize == canvas->inkSize()
                && (!keepsTool || stored.drawingTool == canvas->tool()))
                return;
            QVariantMap values { { Key::drawingColor, Options::storedForm(canvas->color()) },
                { Key::drawingSize, Options::storedForm(canvas->inkSize()) } };
            if (keepsTool)
                values.insert(Key::drawingTool, Options::storedForm(canvas->tool()));
            preferences.set(values);
        });
        return overlay;
    };
    take.showToolPanel = [](const QRect &area, RecordingPillModel &model) -> std::unique_ptr<QWidget> {
        const bool translucent = FloatingWindowHints::compositorRunning();
        auto panel = std::make_unique<HUDPanel>(
            new GlassFrame(GlassShape::capsule(), new DrawingToolRow(model, translucent)), HUDPanel::aboveStatusBar);
        panel->setWindowTitle(QStringLiteral("Lumatrope Drawing Tools"));
        panel->resize(panel->fittingSize());
        // Outside the area, so that the tools stay out of the movie: below it, else above it.
        QScreen *screen = QGuiApplication::screenAt(area.center());
        const QRect room = screen ? screen->availableGeometry() : area;
        const int x = std::clamp(
            area.center().x() - panel->width() / 2, room.left(), std::max(room.left(), room.right() - panel->width()));
        int y = area.bottom() + 16;
        if (y + panel->height() > room.bottom())
            y = std::max(room.top(), area.top() - 16 - panel->height());
        panel->move(x, y);
        panel->orderFront();
        return panel;
    };
    take.mixdown = [](const QString &movie, int channels) { return AudioMixdown::mixToOneTrack(movie, channels); };
    take.makeGIF
        = [](const QString &movie, const RecordingSettings &settings) { return GIFMaker::make(movie, settings); };
    take.namingByContent = [&preferences] { return namingByContent(preferences); };
    take.titleLines = [titles](const QString &path) { return titles().linesInMedia(path); };
    take.exportFile = [&library](const QString &path, const QDateTime &, const CaptureFileName &name,
                          std::function<void(std::optional<QString>)> done) {
        ExportJob job;
        job.source = path;
        job.fileName = name.fileName(QFileInfo(path).suffix().toLower());
        const QString folder = QFileInfo(library.exportDirectory()).fileName();
        library.exportBatchInBackground({ job }, [&library, folder, done](const ExportResults &results) {
            const ExportResult result = results.value(0);
            if (!result.path)
                library.reportFailure(LibraryFileCopy::saveFailure(folder, result.error));
            done(result.path);
        });
    };
    take.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    take.notice = [&environment](const QString &title, const QString &message, const QString &symbol,
                      const QString &actionTitle, std::function<void()> action) {
        if (actionTitle.isEmpty())
            environment.showNotice(title, message, symbol);
        else
            environment.notices().show(title, message, symbol, actionTitle, std::move(action));
    };
    take.reveal = [](const QString &path) { FileManagerReveal::reveal(path); };

    ProgramRecording recording;
    recording.take = std::make_unique<RecordingTake>(std::move(take));
    *made = recording.take.get();

    RecordingDelivery::Environment delivery;
    delivery.alert
        = [&environment](const QString &message, const QString &text) { environment.showAlert(message, text); };
    delivery.showSaved = [&environment](const QString &path) { environment.notices().showSaved(path); };
    delivery.titleLines = [titles](const QString &path) { return titles().linesInMedia(path); };
    delivery.firstFrame
        = [](const QString &path, int pixels) { return FfmpegFirstFrameReader().firstFrame(path, pixels); };
    delivery.duration
        = [](const QString &path, LibraryMediaKind kind) { return MediaReader().info(path, kind).duration; };
    delivery.cardDisplay = [](const CaptureRegion &region) {
        if (ScreenList::find(region.displayID))
            return quint32(region.displayID);
        QScreen *screen = ScreenHelpers::pointerScreen();
        return screen ? ScreenHelpers::displayID(screen) : quint32(region.displayID);
    };
    delivery.openMedia = [&library](const LibraryItem &item) { library.openMediaPreview(item); };
    auto *deliver = new RecordingDelivery(std::move(delivery), library, parts.quickAccess, preferences, owner);

    recording.start = new RecordingStart(
        RecordingStart::Collaborators { parts.gate, parts.selection, preferences, *deliver, *recording.take }, owner);
    return recording;
}

ProgramRecordingControls makeProgramRecordingControls(
    DesktopEnvironment &environment, PreferencesStore &preferences, const ShortcutStore &shortcuts)
{
    auto inputs = std::make_shared<RecordingInputs>(preferences, environment.permissionWindows());
    RecordingControlsParts parts { preferences, *inputs, shortcuts, RecordingControlsParts::Devices::system(),
        [] { return PermissionKinds::isGranted(PermissionKind::keystrokes); },
        [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); }, &environment.notices() };
    return { std::move(inputs), std::move(parts) };
}

void giveRecordBars(const ProgramRecording &recording, const ProgramRecordingControls &controls,
    DesktopEnvironment &environment, std::function<void()> openRecordingSettings)
{
    auto bars
        = std::make_unique<RecordingStart::RecordBars>(RecordingStart::RecordBars { controls.parts, controls.inputs,
            std::make_shared<DesktopRecordBarPreviews>(DesktopRecordBarPreviews::system(&environment.notices())),
            std::move(openRecordingSettings),
            [take = QPointer<RecordingTake>(recording.take.get())](std::unique_ptr<LiveCameraBubble> bubble) {
                if (take)
                    take->adoptCameraBubble(std::move(bubble));
            } });
    recording.start->setRecordBars(std::move(bars));
}
