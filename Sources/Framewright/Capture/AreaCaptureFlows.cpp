#include "Framewright/Capture/AreaCaptureFlows.h"

#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/AppEnvironment.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Selection/SelectionController.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QScreen>

namespace {

const QString captureCursorKey = QStringLiteral("captureCursor");
const QString previousSymbol = QStringLiteral("arrow.counterclockwise");

} // namespace

AreaCaptureFlows::AreaCaptureFlows(AppDelegate &delegate, OverlaySelectionController &selection,
    CaptureService &capture, std::unique_ptr<ScreenshotDelivery> delivery, std::unique_ptr<CaptureFlows> others,
    QObject *parent)
    : QObject(parent)
    , m_delegate(&delegate)
    , m_selection(selection)
    , m_capture(capture)
    , m_delivery(std::move(delivery))
    , m_others(std::move(others))
{ }

AreaCaptureFlows::~AreaCaptureFlows() = default;

void AreaCaptureFlows::notice(const QString &title, const QString &message)
{
    if (m_delegate)
        m_delegate->environment().showNotice(title, message, previousSymbol);
}

void AreaCaptureFlows::choose(SelectionMode mode, bool snap, std::function<QWidget *()> accessory,
    std::function<void(const CaptureRegion &)> completion)
{
    if (!m_delegate)
        return;
    m_delegate->setBusy(true);
    QPointer<AppDelegate> delegate = m_delegate;
    m_selection.select(mode, snap, std::move(accessory), [delegate, completion](std::optional<CaptureRegion> region) {
        if (!delegate)
            return;
        delegate->setBusy(false);
        if (region && completion)
            completion(*region);
    });
}

void AreaCaptureFlows::captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after)
{
    QPointer<AreaCaptureFlows> self(this);
    choose(mode, snap, {}, [self, mode, after](const CaptureRegion &region) {
        if (!self)
            return;
        // The frozen piece goes out at once, without waiting for the desktop covers.
        if (const std::optional<QImage> frozen = self->m_selection.takeFrozenCapture(region)) {
            self->m_delivery->deliver(*frozen, mode, SelectionModes::defaultSource(mode), region, std::nullopt, after);
            return;
        }
        self->captureImage(region, mode, std::nullopt, after, false);
    });
}

void AreaCaptureFlows::captureImage(const CaptureRegion &region, SelectionMode mode,
    std::optional<LibraryCaptureSource> source, const std::optional<AfterCaptureSettings> &after,
    bool requireExactRegion)
{
    if (!m_delegate)
        return;
    m_delegate->setBusy(true);
    QPointer<AreaCaptureFlows> self(this);
    m_delegate->desktop().waitUntilCovered([self, region, mode, source, after, requireExactRegion] {
        if (!self || !self->m_delegate)
            return;
        const bool showCursor
            = StoredValues::boolean(self->m_delegate->preferences().value(captureCursorKey)).value_or(false);
        self->m_capture.capture(region, showCursor, {}, requireExactRegion)
            .then(self.data(), [self, region, mode, source, after](const CaptureResult<QImage> &result) {
                if (!self || !self->m_delegate)
                    return;
                if (result.ok()) {
                    self->m_delivery->deliver(result.value(), mode,
                        source.value_or(SelectionModes::defaultSource(mode)), region, std::nullopt, after);
                } else if (result.error().serviceError() == CaptureServiceError::regionUnavailable) {
                    self->notice(QStringLiteral("Previous area unavailable"),
                        QStringLiteral("Its display is disconnected or the area no longer fits. Capture a new "
                                       "area to continue."));
                } else {
                    self->m_delegate->presentCaptureError(result.error());
                }
                self->m_delegate->setBusy(false);
            });
    });
}

void AreaCaptureFlows::capturePreviousArea()
{
    if (!m_delegate)
        return;
    if (const std::optional<CaptureRegion> region = m_delegate->previousRegion()) {
        captureImage(*region, SelectionMode::capture, std::nullopt, std::nullopt, true);
        return;
    }
    if (m_delegate->previousArea().storedRegion())
        notice(QStringLiteral("Previous area unavailable"),
            QStringLiteral("Its display is disconnected or the area no longer fits. Capture a new area to continue."));
    else
        notice(QStringLiteral("No previous area"),
            QStringLiteral("Capture an area first, then repeat it with Capture Previous Area."));
}

void AreaCaptureFlows::captureFullScreen()
{
    QScreen *screen = ScreenHelpers::pointerScreen();
    if (!screen)
        return;
    const QSize size = screen->geometry().size();
    const CaptureRegion region(ScreenHelpers::displayID(screen), QRectF(0, 0, size.width(), size.height()));
    captureImage(region, SelectionMode::capture, LibraryCaptureSource::fullscreen, std::nullopt, false);
}

void AreaCaptureFlows::chooseWindow(int timerSeconds, std::function<void()> onEnd)
{
    m_others->chooseWindow(timerSeconds, std::move(onEnd));
}

void AreaCaptureFlows::startTimerCapture(int seconds)
{
    m_others->startTimerCapture(seconds);
}

void AreaCaptureFlows::startRecording()
{
    m_others->startRecording();
}

void AreaCaptureFlows::startScrolling()
{
    m_others->startScrolling();
}

void AreaCaptureFlows::showCaptureBar()
{
    m_others->showCaptureBar();
}

bool AreaCaptureFlows::windowPickerActive() const
{
    return m_others->windowPickerActive();
}

bool AreaCaptureFlows::countdownActive() const
{
    return m_others->countdownActive();
}

bool AreaCaptureFlows::captureBarVisible() const
{
    return m_others->captureBarVisible();
}
