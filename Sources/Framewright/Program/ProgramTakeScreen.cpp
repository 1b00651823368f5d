/*
 * Puts a take's parts on the desktop: the countdown, the controls, the drawing overlay and the
 * panel of drawing tools. The show methods hand back owning pointers, so each part lasts as long
 * as its holder keeps it. The stop button leads back to the take, and changes on the drawing
 * canvas lead to the preferences. Callbacks refer to the environment and the preferences directly,
 * so these have to outlive the parts shown.
 */
#include "Framewright/Program/ProgramTakeScreen.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Editor/EditorRedactionChoice.h"
#include "Framewright/Recording/DrawingToolRow.h"
#include "Framewright/Recording/InkShapeAnnotation.h"
#include "Framewright/Recording/LiveDrawingOverlay.h"
#include "Framewright/Recording/PanelRecordingCountdown.h"
#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/RecordingHUD/TakeControls.h"
#include "Framewright/Services/DrawingOverlay.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <chrono>

ProgramTakeScreen::ProgramTakeScreen(DesktopEnvironment &environment, PreferencesStore &preferences,
    std::shared_ptr<CaptureAppLookup> lookup, const ShortcutStore *shortcuts)
    : m_environment(environment), m_preferences(preferences), m_lookup(std::move(lookup)), m_shortcuts(shortcuts)
{ }

std::optional<QRect> ProgramTakeScreen::area(const CaptureRegion &region)
{
    const std::optional<ScreenDescription> screen = ScreenList::find(region.displayID);
    if (!screen)
        return std::nullopt;
    // The region is measured from its display's corner, so the screen's position is added, and
    // fractions are rounded outwards. A rectangle at 10.5, 20 of 100 by 50 on a screen at 1920, 0
    // becomes 1930, 20 of 101 by 50.
    return region.rect.translated(screen->geometry.topLeft()).toAlignedRect();
}

CaptureAppQuery ProgramTakeScreen::appForArea(const CaptureRegion &region)
{
    return m_lookup->areaQuery(region);
}

RecordingCountdown *ProgramTakeScreen::makeCountdown(QObject *parent)
{
    return new PanelRecordingCountdown(m_environment.platform(), parent);
}

std::unique_ptr<QObject> ProgramTakeScreen::showControls(
    const QRect &area, const RecordingOptions &options, RecordingTake &take)
{
    TakeControls::Parts controls;
    controls.model = &take.model();
    controls.trayIcon = take.trayIcon();
    controls.shortcuts = m_shortcuts;
    controls.foldFrom = take.takeFoldFrom();
    controls.platform = &m_environment.platform();
    // The controls may ask after the take is gone, or while it has no drawing overlay; both count
    // as not drawing.
    controls.isDrawing = [running = QPointer<RecordingTake>(&take)] {
        return running && running->drawing() && running->drawing()->isDrawing();
    };
    // The callbacks below capture the environment and not this object, so they do not depend on
    // how long it lives.
    DesktopEnvironment &environment = m_environment;
    controls.notice = [&environment](const QString &title, const QString &message, const QString &symbol,
                          const QString &actionTitle, std::function<void()> action) {
        environment.notices().show(title, message, symbol, actionTitle, std::move(action));
    };
    controls.showKeystrokePermission = [&environment] { environment.showPermissionWindow(PermissionKind::keystrokes); };
    auto shown = std::make_unique<TakeControls>(area, options, std::move(controls));
    // The take is the receiver, so the connection ends with the controls or the take, whichever
    // goes first.
    QObject::connect(shown.get(), &TakeControls::stopRequested, &take, &RecordingTake::stopAction);
    return shown;
}

std::unique_ptr<LiveDrawingOverlay> ProgramTakeScreen::showDrawing(
    const QRect &area, const RecordingOptions &options, DrawingCanvas::StillRequest stills)
{
    PreferencesStore &preferences = m_preferences;
    DrawingCanvas::Settings settings;
    settings.tool = options.settings.drawingTool;
    settings.color = options.settings.drawingColor;
    settings.size = options.settings.drawingSize;
    settings.fadeDelay = options.settings.drawingFadeDelay;
    // The redaction comes from the saved choice of the editor, unlike the tool, colour, size and
    // fade above, which come with the take's options.
    settings.redaction = InkShapeAnnotation::inkRedaction(EditorRedactionChoice::saved(&preferences));
    auto overlay
        = std::make_unique<LiveDrawingOverlay>(area, settings, FloatingWindowHints::compositorRunning(), &preferences);
    // The clock of the session's grabs, so that a cover finds the grab made before its press.
    overlay->canvas()->setClock(
        [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); });
    overlay->canvas()->setStillRequest(std::move(stills));
    // The next take starts with the tool, colour and size of this one; the laser and the
    // spotlight are not kept as the tool.
    DrawingCanvas *canvas = overlay->canvas();
    // The canvas is both sender and context, so the lambda cannot run once its bare pointer has
    // gone stale.
    QObject::connect(canvas, &DrawingCanvas::changed, canvas, [&preferences, canvas] {
        using Key = RecordingSettings::Key;
        const bool keepsTool = InkTools::leavesMarks(canvas->tool());
        const RecordingSettings stored(preferences.completeView());
        // Nothing is written when the stored values already match. A tool that leaves no marks is
        // left out of the comparison, since it would differ from the stored one each time.
        if (stored.drawingColor == canvas->color() && stored.drawingSize == canvas->inkSize()
            && (!keepsTool || stored.drawingTool == canvas->tool()))
            return;
        // Colour and size are stored under any tool. Changing the colour while the laser is chosen
        // writes these two and leaves the stored tool as it was.
        QVariantMap values { { Key::drawingColor, Options::storedForm(canvas->color()) },
            { Key::drawingSize, Options::storedForm(canvas->inkSize()) } };
        if (keepsTool)
            values.insert(Key::drawingTool, Options::storedForm(canvas->tool()));
        preferences.set(values);
    });
    return overlay;
}

std::unique_ptr<QWidget> ProgramTakeScreen::showToolPanel(const QRect &area, RecordingPillModel &model)
{
    const bool translucent = FloatingWindowHints::compositorRunning();
    auto panel = std::make_unique<HUDPanel>(
        new GlassFrame(GlassShape::capsule(), new DrawingToolRow(model, translucent)), HUDPanel::aboveStatusBar);
    panel->setWindowTitle(QStringLiteral("Lumatrope Drawing Tools"));
    // The placement below reads the panel's width and height, so the size has to be set first.
    panel->resize(panel->fittingSize());
    // Outside the area, so that the tools stay out of the movie: below it, else above it.
    QScreen *screen = QGuiApplication::screenAt(area.center());
    // Without a screen at the area's centre, the area itself serves as the room.
    const QRect room = screen ? screen->availableGeometry() : area;
    // Centred on the area, then kept inside the room: a centre at 100 and a panel 300 wide give
    // -50, which becomes 0 in a room that starts at 0. The inner max is needed when the panel is
    // wider than the room, as std::clamp must not get an upper bound below its lower one.
    const int x = std::clamp(
        area.center().x() - panel->width() / 2, room.left(), std::max(room.left(), room.right() - panel->width()));
    int y = area.bottom() + 16;
    // With the area's bottom at 1000 and the room's at 1079, a panel 60 high ends at 1076 and
    // stays below. One 70 high would end at 1086, so it goes above: an area top of 200 gives 114.
    // The max stops it at the room's top edge.
    if (y + panel->height() > room.bottom())
        y = std::max(room.top(), area.top() - 16 - panel->height());
    panel->move(x, y);
    panel->showInFront();
    return panel;
}
