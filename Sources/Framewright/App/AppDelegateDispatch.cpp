#include "Framewright/App/ActionAdmission.h"
#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/AppEnvironment.h"
#include "Framewright/Services/DrawingOverlay.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"

#include <QDir>

namespace {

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

void AppDelegate::menuAction(int tag)
{
    if (const std::optional<CaptureAction> action = CaptureActions::fromRawValue(tag))
        perform(*action, true);
}

void AppDelegate::perform(CaptureAction action, bool afterClosing)
{
    if (!ActionAdmission::isCapture(action, recorder().isActive())) {
        runDirect(action);
        return;
    }
    switch (ActionAdmission::admit(m_busy, recorder().isActive(), scrolling().isActive(),
        m_environment.isGranted(PermissionKind::screenRecording))) {
    case ActionAdmission::Verdict::refuse:
        return;
    case ActionAdmission::Verdict::askPermission:
        m_environment.showPermissionWindow(PermissionKind::screenRecording);
        return;
    case ActionAdmission::Verdict::run:
        break;
    }
    m_busy = true;
    const QPointer<AppDelegate> self(this);
    // The capture goes on in a later turn, so that whatever asked for it (a menu, a key) has finished.
    QMetaObject::invokeMethod(
        this,
        [self, action, afterClosing] {
            if (!self)
                return;
            self->desktop().hideIconsForCapture(self->isCapturingPredicate(), [self, action, afterClosing] {
                if (!self)
                    return;
                auto begin = [self, action] {
                    if (!self)
                        return;
                    self->m_busy = false;
                    self->startFlow(action);
                };
                if (afterClosing)
                    self->m_environment.runLater(menuCloseDelay, self, begin);
                else
                    begin();
            });
        },
        Qt::QueuedConnection);
}

void AppDelegate::startFlow(CaptureAction action)
{
    CaptureFlows &flows = *m_flows;
    switch (action) {
    case CaptureAction::area:
        flows.captureArea(SelectionMode::capture, false, std::nullopt);
        break;
    case CaptureAction::previous:
        flows.capturePreviousArea();
        break;
    case CaptureAction::fullscreen:
        flows.captureFullScreen();
        break;
    case CaptureAction::window:
        flows.chooseWindow(0, {});
        break;
    case CaptureAction::scrolling:
        flows.startScrolling();
        break;
    case CaptureAction::timer:
        flows.startTimerCapture(selfTimerSeconds());
        break;
    case CaptureAction::ocr:
        flows.captureArea(SelectionMode::text, false, std::nullopt);
        break;
    case CaptureAction::recording:
        flows.startRecording();
        break;
    case CaptureAction::pin:
        flows.captureArea(SelectionMode::pin, false, std::nullopt);
        break;
    case CaptureAction::areaCopy:
        flows.captureArea(SelectionMode::capture, false, onlyAfter(true, false, false));
        break;
    case CaptureAction::areaSave:
        flows.captureArea(SelectionMode::capture, false, onlyAfter(false, true, false));
        break;
    case CaptureAction::areaEdit:
        flows.captureArea(SelectionMode::capture, false, onlyAfter(false, false, true));
        break;
    case CaptureAction::areaSnap:
        flows.captureArea(SelectionMode::capture, true, std::nullopt);
        break;
    default:
        break;
    }
}

void AppDelegate::runDirect(CaptureAction action)
{
    const QPointer<AppDelegate> self(this);
    RecordingController &recording = recorder();
    // Drawing only while a take records and has its overlay.
    DrawingOverlay *drawing = recording.isActive() && recording.lifecycle() == RecordingController::Lifecycle::recording
        ? recording.drawing()
        : nullptr;
    switch (action) {
    case CaptureAction::allInOne:
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                self->desktop().hideIconsForCapture(self->isCapturingPredicate(), [self] {
                    if (self)
                        self->m_flows->showCaptureBar();
                });
            },
            Qt::QueuedConnection);
        break;
    case CaptureAction::recording:
        recording.stopAction();
        break;
    case CaptureAction::desktop:
        desktop().toggle();
        rebuildMenu();
        break;
    case CaptureAction::history:
        m_services.libraryWindow->show(library());
        break;
    case CaptureAction::pauseRecording:
        if (recording.isActive())
            recording.pauseAction();
        break;
    case CaptureAction::restartRecording:
        if (recording.isActive())
            recording.restartAction();
        break;
    case CaptureAction::toggleCards:
        m_services.quickAccess->toggleHidden();
        break;
    case CaptureAction::saveAllCards:
        if (const std::optional<QuickAccessController::Saved> saved = m_services.quickAccess->saveAll()) {
            const QString title = saved->count == 1 ? QStringLiteral("Saved 1 capture")
                                                    : QStringLiteral("Saved %1 captures").arg(saved->count);
            m_environment.showNotice(title, QStringLiteral("In %1.").arg(QDir(saved->folder).dirName()),
                QStringLiteral("square.and.arrow.down"));
        }
        break;
    case CaptureAction::closeAllCards:
        m_services.quickAccess->closeAll();
        break;
    case CaptureAction::restoreLastCard:
        if (!m_services.quickAccess->restoreLast(library()))
            m_environment.showNotice(QStringLiteral("No card to bring back"),
                QStringLiteral("Every capture already has a card, or the Library is empty."),
                QStringLiteral("arrow.uturn.backward"));
        break;
    case CaptureAction::pinLast:
        if (const std::optional<Screenshot> last = lastScreenshot())
            library().pin(last->image, std::nullopt);
        break;
    case CaptureAction::pinFile:
        pinImageFile();
        break;
    case CaptureAction::togglePins:
        m_services.pins->setAllHidden(!m_services.pins->allHidden());
        break;
    case CaptureAction::closePins:
        m_services.pins->closeAll();
        break;
    case CaptureAction::editLast:
        if (const std::optional<Screenshot> last = lastScreenshot())
            library().openEditor(last->image, last->item);
        break;
    case CaptureAction::openFile:
        library().openFile();
        break;
    case CaptureAction::openClipboard:
        library().openClipboard();
        break;
    case CaptureAction::captureHistory:
        if (m_services.captureHistory->isShown())
            m_services.captureHistory->close(true);
        else
            m_services.captureHistory->show(library());
        break;
    case CaptureAction::drawOnScreen:
        if (drawing)
            drawing->isDrawing() ? drawing->endDrawing() : drawing->beginDrawing();
        break;
    case CaptureAction::clearDrawings:
        if (drawing)
            drawing->clearCanvas();
        break;
    default:
        break;
    }
}
