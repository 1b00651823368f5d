/*
 * Carries out the program's actions: perform looks up the action's row in a table and either runs
 * its handler at once or hands it to admitCapture. An admitted capture holds a session of the gate
 * while it waits for a later turn, for the desktop icons and, where asked, for a closing menu;
 * that session ends just before the handler starts the flow. Menu commands arrive through
 * performMenuCommand, which passes the tagged ones on to perform and sends the rest to their
 * service. Queued steps hold the delegate weakly, so they do nothing once it is gone.
 */
#include "Framewright/App/ActionAdmission.h"
#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/MenuEntry.h"
#include "Framewright/Services/AppEnvironment.h"
#include "Framewright/Services/DrawingOverlay.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"

#include <QDir>
#include <QPointer>

#include <array>

namespace {

// Sets all five fields, with quickAccess and pin off, so that nothing but the steps named by the
// arguments is on: onlyAfter(true, false, false) copies, and neither saves nor opens an editor.
AfterCaptureSettings onlyAfter(bool copy, bool save, bool open)
{
    AfterCaptureSettings after;
    after.quickAccess = false;
    after.copy = copy;
    after.save = save;
    after.open = open;
    after.pin = false;
    return after;
}

} // namespace

// The reference points into a static table built on the first call, so it stays valid after the
// return. Handlers take the delegate as an argument and capture nothing, which lets them be plain
// function pointers.
const AppDelegate::ActionRoute &AppDelegate::route(CaptureAction action)
{
    using A = CaptureAction;
    using Admission = ActionRoute::Admission;
    using D = AppDelegate;
    // Pairs an action with its route, so that the rows below can stand in any order.
    struct Row
    {
        CaptureAction action;
        ActionRoute route;
    };
    // Every action once, with its admission and its handler.
    static const Row rows[] = {
        { A::area, { Admission::capture, [](D &d) { d.flows().captureArea(SelectionMode::capture, false, {}); } } },
        { A::previous, { Admission::capture, [](D &d) { d.flows().capturePreviousArea(); } } },
        { A::fullscreen, { Admission::capture, [](D &d) { d.flows().captureFullScreen(0); } } },
        { A::window, { Admission::capture, [](D &d) { d.flows().chooseWindow(0, {}); } } },
        { A::scrolling, { Admission::capture, [](D &d) { d.flows().startScrolling(); } } },
        { A::timer, { Admission::capture, [](D &d) { d.flows().startTimerCapture(d.selfTimerSeconds()); } } },
        { A::ocr, { Admission::capture, [](D &d) { d.flows().captureArea(SelectionMode::text, false, {}); } } },
        { A::recording,
            { Admission::stopsRecording, [](D &d) { d.flows().startRecording(); },
                [](D &d) { d.recorder().stopAction(); } } },
        { A::pin, { Admission::capture, [](D &d) { d.flows().captureArea(SelectionMode::pin, false, {}); } } },
        { A::areaCopy,
            { Admission::capture,
                [](D &d) { d.flows().captureArea(SelectionMode::capture, false, onlyAfter(true, false, false)); } } },
        { A::areaSave,
            { Admission::capture,
                [](D &d) { d.flows().captureArea(SelectionMode::capture, false, onlyAfter(false, true, false)); } } },
        { A::areaEdit,
            { Admission::capture,
                [](D &d) { d.flows().captureArea(SelectionMode::capture, false, onlyAfter(false, false, true)); } } },
        { A::areaSnap, { Admission::capture, [](D &d) { d.flows().captureArea(SelectionMode::capture, true, {}); } } },
        { A::allInOne, { Admission::direct, [](D &d) { d.showCaptureBarWhenCovered(); } } },
        { A::desktop,
            { Admission::direct,
                [](D &d) {
                    d.desktop().toggle();
                    // After the toggle, so that the menu is not rebuilt from the state before it.
                    d.m_tray->rebuildMenu();
                } } },
        { A::history, { Admission::direct, [](D &d) { d.m_services.libraryWindow->show(d.library()); } } },
        { A::pauseRecording,
            { Admission::direct,
                [](D &d) {
                    // Without an active recording the key or menu item does nothing.
                    if (d.recorder().isActive())
                        d.recorder().pauseAction();
                } } },
        { A::restartRecording,
            { Admission::direct,
                [](D &d) {
                    if (d.recorder().isActive())
                        d.recorder().restartAction();
                } } },
        { A::toggleCards, { Admission::direct, [](D &d) { d.m_services.quickAccess->toggleHidden(); } } },
        { A::saveAllCards, { Admission::direct, [](D &d) { d.saveAllCards(); } } },
        { A::closeAllCards, { Admission::direct, [](D &d) { d.m_services.quickAccess->closeAll(); } } },
        { A::restoreLastCard, { Admission::direct, [](D &d) { d.restoreLastCard(); } } },
        { A::pinLast,
            { Admission::direct,
                [](D &d) {
                    // A plain reference is enough here: withLastScreenshot drops this function
                    // without calling it when the delegate is gone.
                    d.withLastScreenshot([&d](const Screenshot &last) { d.library().pin(last.image, std::nullopt); });
                } } },
        { A::pinFile, { Admission::direct, [](D &d) { d.pinImageFile(); } } },
        { A::togglePins,
            { Admission::direct, [](D &d) { d.m_services.pins->setAllHidden(!d.m_services.pins->allHidden()); } } },
        { A::closePins, { Admission::direct, [](D &d) { d.m_services.pins->closeAll(); } } },
        { A::editLast,
            { Admission::direct,
                [](D &d) {
                    d.withLastScreenshot(
                        [&d](const Screenshot &last) { d.library().openEditor(last.image, last.item); });
                } } },
        { A::openFile, { Admission::direct, [](D &d) { d.library().openFile(); } } },
        { A::openClipboard, { Admission::direct, [](D &d) { d.library().openClipboard(); } } },
        { A::captureHistory,
            { Admission::direct,
                [](D &d) {
                    if (d.m_services.captureHistory->isShown())
                        d.m_services.captureHistory->close(true);
                    else
                        d.m_services.captureHistory->show(d.library());
                } } },
        { A::drawOnScreen, { Admission::direct, [](D &d) { d.toggleDrawing(false); } } },
        { A::clearDrawings, { Admission::direct, [](D &d) { d.toggleDrawing(true); } } },
    };
    // Spreads the rows over an array indexed by the action's raw value, which must lie between 0
    // and count - 1. An action without a row keeps the default route, direct with a null handler;
    // of two rows for one action the later wins.
    static const std::array<ActionRoute, CaptureActions::count> table = [] {
        std::array<ActionRoute, CaptureActions::count> routes {};
        for (const Row &row : rows)
            routes[size_t(CaptureActions::rawValue(row.action))] = row.route;
        return routes;
    }();
    return table[size_t(CaptureActions::rawValue(action))];
}

// A menu asked for this, hence afterClosing is true: a capture then waits until the menu is off
// the screen.
void AppDelegate::menuAction(int tag)
{
    if (const std::optional<CaptureAction> action = CaptureActions::fromRawValue(tag))
        perform(*action, true);
}

void AppDelegate::perform(CaptureAction action, bool afterClosing)
{
    const ActionRoute &row = route(action);
    switch (row.admission) {
    case ActionRoute::Admission::direct:
        // The handler is null for an action that has no row; such an action is ignored.
        if (row.handler)
            row.handler(*this);
        return;
    case ActionRoute::Admission::stopsRecording:
        // Decided before admission, which would refuse the action while a recording is active and
        // so leave no way to stop it from here.
        if (recorder().isActive()) {
            row.whileRecording(*this);
            return;
        }
        // With no recording running, this is a capture like the others and goes through admission
        // below.
        break;
    case ActionRoute::Admission::capture:
        break;
    }
    admitCapture(action, afterClosing);
}

void AppDelegate::performMenuCommand(const MenuCommand &command)
{
    // Commands meant for another target are ignored here.
    if (command.target != MenuCommand::Target::delegate)
        return;
    switch (command.app) {
    case AppCommand::none:
        break;
    case AppCommand::menuAction:
        menuAction(command.tag);
        break;
    case AppCommand::showLibrary:
        m_services.libraryWindow->show(library());
        break;
    case AppCommand::showShortcuts:
        settings().show(SettingsPane::shortcuts);
        break;
    case AppCommand::showSettings:
        settings().show(std::nullopt);
        break;
    case AppCommand::about:
        settings().show(SettingsPane::about);
        break;
    case AppCommand::openFile:
        library().openFile();
        break;
    case AppCommand::openClipboard:
        library().openClipboard();
        break;
    case AppCommand::quit:
        // Goes through canQuit, so a running recording or scrolling capture can still refuse it.
        quit();
        break;
    case AppCommand::showWhatsNew:
        m_services.whatsNew->show();
        break;
    case AppCommand::installUpdate:
        m_services.updates->installNow();
        break;
    case AppCommand::checkForUpdates:
        m_services.updates->checkForUpdates();
        break;
    case AppCommand::showSetup:
        showSetup();
        break;
    }
}

void AppDelegate::admitCapture(CaptureAction action, bool afterClosing)
{
    // All four answers are gathered before the verdict, so the first call makes the recorder and
    // the scrolling controller if they do not exist yet.
    switch (ActionAdmission::admit(m_services.gate->busy(), recorder().isActive(), scrolling().isActive(),
        m_environment.isGranted(PermissionKind::screenRecording))) {
    case ActionAdmission::Verdict::refuse:
        return;
    case ActionAdmission::Verdict::askPermission:
        // The action is dropped here, not kept until the permission is granted; the user asks for
        // it again.
        m_environment.showPermissionWindow(PermissionKind::screenRecording);
        return;
    case ActionAdmission::Verdict::run:
        break;
    }
    // Further captures are refused from here until the flow starts and holds its own session.
    const std::shared_ptr<CaptureGate::Session> session = m_services.gate->beginShared();
    // Each later step keeps its own copy of the shared session, while the delegate is held weakly,
    // because it may go before the queued call or the icons' answer comes.
    const QPointer<AppDelegate> self(this);
    // The capture goes on in a later turn, so that whatever asked for it (a menu, a key) has finished.
    QMetaObject::invokeMethod(
        this,
        [self, session, action, afterClosing] {
            if (!self)
                return;
            // The handler waits for this callback, so the flow does not start before the desktop
            // has dealt with its icons.
            self->desktop().hideIconsForCapture(self->isCapturingPredicate(), [self, session, action, afterClosing] {
                if (!self)
                    return;
                auto begin = [self, session, action] {
                    // Ended before the handler runs, since the flow takes a session of its own,
                    // and ended even when the delegate is gone, so the gate is not left held by
                    // this step.
                    session->end();
                    if (self)
                        route(action).handler(*self);
                };
                // A capture from a menu waits menuCloseDelay, 180 ms, counted from the icons'
                // answer; one from a hot key passes false and begins at once.
                if (afterClosing)
                    self->m_environment.runLater(menuCloseDelay, self, begin);
                else
                    begin();
            });
        },
        Qt::QueuedConnection);
}

// The bar is a direct action, so it takes no session and asks for no permission here; it shares
// only the later turn and the icons' step with admitCapture.
void AppDelegate::showCaptureBarWhenCovered()
{
    const QPointer<AppDelegate> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->desktop().hideIconsForCapture(self->isCapturingPredicate(), [self] {
                if (self)
                    self->flows().showCaptureBar();
            });
        },
        Qt::QueuedConnection);
}

// With clear set, the canvas is emptied and drawing is neither begun nor ended; otherwise each
// call switches between drawing and not drawing.
void AppDelegate::toggleDrawing(bool clear)
{
    RecordingController &recording = recorder();
    // Drawing only while a take records and has its overlay.
    if (!recording.isActive() || recording.lifecycle() != RecordingController::Lifecycle::recording)
        return;
    DrawingOverlay *drawing = recording.drawing();
    // A take can be recording without an overlay, and then there is nothing to draw on.
    if (!drawing)
        return;
    if (clear)
        drawing->clearCanvas();
    else if (drawing->isDrawing())
        drawing->endDrawing();
    else
        drawing->beginDrawing();
}

void AppDelegate::saveAllCards()
{
    const QPointer<AppDelegate> self(this);
    m_services.quickAccess->saveAll([self](const std::optional<QuickAccessController::Saved> &saved) {
        // No result means no notice.
        if (!self || !saved)
            return;
        const QString title = saved->count == 1 ? QStringLiteral("Saved 1 capture")
                                                : QStringLiteral("Saved %1 captures").arg(saved->count);
        // Names just the last part of the folder's path: /home/me/Pictures/Shots reads "In Shots."
        self->m_environment.showNotice(title, QStringLiteral("In %1.").arg(QDir(saved->folder).dirName()),
            QStringLiteral("square.and.arrow.down"));
    });
}

void AppDelegate::restoreLastCard()
{
    // The notice appears only when no card came back; a restored card is its own answer.
    if (!m_services.quickAccess->restoreLast())
        m_environment.showNotice(QStringLiteral("No card to bring back"),
            QStringLiteral("Every capture already has a card, or the Library is empty."),
            QStringLiteral("arrow.uturn.backward"));
}
