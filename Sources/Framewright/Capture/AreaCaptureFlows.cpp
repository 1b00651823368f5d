#include "Framewright/Capture/AreaCaptureFlows.h"

#include "Framewright/Capture/CaptureErrorPresenter.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Selection/OverlaySelectionController.h"
#include "Framewright/Services/AppEnvironment.h"
#include "Framewright/Services/CaptureGate.h"
#include "Framewright/Services/DesktopController.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/GeneralSettings.h"

#include <QScreen>
#include <QWidget>

namespace {

const QString previousSymbol = QStringLiteral("arrow.counterclockwise");

} // namespace

AreaCaptureFlows::AreaCaptureFlows(
    Collaborators collaborators, std::unique_ptr<ScreenshotDelivery> delivery, QObject *parent)
    : QObject(parent), m_with(collaborators), m_delivery(std::move(delivery))
{ }

AreaCaptureFlows::~AreaCaptureFlows() = default;

void AreaCaptureFlows::notice(const QString &title, const QString &message)
{
    m_with.environment.showNotice(title, message, previousSymbol);
}

void AreaCaptureFlows::choose(SelectionMode mode, bool snap, std::function<QWidget *()> accessory,
    std::function<void(const CaptureRegion &)> completion, std::function<void()> cancelled)
{
    const std::shared_ptr<CaptureGate::Session> session = m_with.gate.beginShared();
    m_with.selection.select(
        mode, snap, std::move(accessory), [session, completion, cancelled](std::optional<CaptureRegion> region) {
            session->end();
            if (region && completion)
                completion(*region);
            else if (!region && cancelled)
                cancelled();
        });
}

void AreaCaptureFlows::captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after)
{
    QPointer<AreaCaptureFlows> self(this);
    m_delivery->expect(mode);
    choose(mode, snap, {}, [self, mode, after](const CaptureRegion &region) {
        if (!self)
            return;
        // The frozen piece goes out at once, without waiting for the desktop covers.
        if (const std::optional<QImage> frozen = self->m_with.selection.takeFrozenCapture(region)) {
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
    const std::shared_ptr<CaptureGate::Session> session = m_with.gate.beginShared();
    QPointer<AreaCaptureFlows> self(this);
    m_with.desktop.waitUntilCovered([self, session, region, mode, source, after, requireExactRegion] {
        if (!self)
            return;
        const bool showCursor = GeneralSettings(self->m_with.preferences.completeView()).captureCursor;
        whenReady(self->m_with.capture.capture(region, showCursor, {}, requireExactRegion), self.data(),
            [self, session, region, mode, source, after](const CaptureResult<QImage> &result) {
                if (!self)
                    return;
                if (result.ok()) {
                    self->m_delivery->deliver(result.value(), mode,
                        source.value_or(SelectionModes::defaultSource(mode)), region, std::nullopt, after);
                } else if (result.error().serviceError() == CaptureServiceError::regionUnavailable) {
                    self->notice(QStringLiteral("Previous area unavailable"),
                        QStringLiteral("Its display is disconnected or the area no longer fits. Capture a new "
                                       "area to continue."));
                } else {
                    self->m_with.errors.present(result.error());
                }
                session->end();
            });
    });
}

std::optional<CaptureRegion> AreaCaptureFlows::previousRegion() const
{
    return m_with.previousArea.availableRegion(ScreenHelpers::displays());
}

void AreaCaptureFlows::capturePreviousArea()
{
    if (const std::optional<CaptureRegion> region = previousRegion()) {
        captureImage(*region, SelectionMode::capture, std::nullopt, std::nullopt, true);
        return;
    }
    if (m_with.previousArea.storedRegion())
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
