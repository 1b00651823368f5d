#include "Framewright/Capture/WindowCaptureFlows.h"

#include "Framewright/Capture/CaptureErrorPresenter.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/CountdownController.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Capture/WindowBackdropChoice.h"
#include "Framewright/Selection/WindowPickerController.h"
#include "Framewright/Selection/WindowPickerOverlay.h"
#include "Framewright/Services/AppEnvironment.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "Platform/Screens/GlobalCoordinates.h"
#include "Platform/Screens/ScreenList.h"

#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

namespace {

// The picker's labels from the window's application and the desktop's icon of it. The picker is a
// child of the flows, so the desktop, which the flows own, outlives it.
class PickerLabels : public WindowPickerLabels
{
public:
    PickerLabels(std::shared_ptr<WindowApps> apps, const WindowPickerDesktop &desktop)
        : m_apps(std::move(apps)), m_desktop(desktop)
    { }

    QString appName(const WindowInfo &window) const override
    {
        const std::optional<CaptureApp> app = m_apps ? m_apps->appForWindow(window.id) : std::nullopt;
        return app ? app->name : QString();
    }
    QImage icon(const WindowInfo &window) const override { return m_desktop.icon(window); }

private:
    std::shared_ptr<WindowApps> m_apps;
    const WindowPickerDesktop &m_desktop;
};

// The picker's overlay or the countdown panel has just closed: a capture waits this long so that
// neither is in it.
constexpr int settleMilliseconds = 150;

} // namespace

WindowCaptureFlows::WindowCaptureFlows(
    Collaborators collaborators, Sources sources, AreaCaptureFlows &area, QObject *parent)
    : QObject(parent), m_with(collaborators), m_sources(std::move(sources)), m_area(area)
{ }

WindowCaptureFlows::~WindowCaptureFlows()
{
    delete m_picker.data();
    delete m_countdown.data();
}

void WindowCaptureFlows::notice(const QString &title, const QString &message, const QString &symbol)
{
    m_with.environment.showNotice(title, message, symbol);
}

void WindowCaptureFlows::chooseWindow(int timerSeconds, std::function<void()> onEnd)
{
    // A picker already up (or on its way) is cancelled first: its caller hears of the end.
    if (m_picker)
        m_picker->finish(WindowPickerChoice::cancel());
    if (m_pickerEnd) {
        auto end = std::move(m_pickerEnd);
        m_pickerEnd = nullptr;
        end();
    }
    m_pickerSession.reset();

    const WindowPickerDesktop &desktop = *m_sources.desktop;
    const QList<ScreenDescription> screens = desktop.screens();
    const QList<CapturableWindow> windows
        = CapturableWindows::select(desktop.windows(), screens, desktop.ownPID(), desktop.ownOrdinaryWindows());
    if (windows.isEmpty()) {
        if (onEnd)
            onEnd();
        notice(QStringLiteral("No windows to capture"),
            QStringLiteral("Open the window you want, then choose Capture Window again."), QStringLiteral("macwindow"));
        return;
    }

    m_pickerSession = m_with.gate.beginShared();
    m_pickerEnd = std::move(onEnd);
    m_pickerTimer = timerSeconds;
    const quint64 request = ++m_pickerRequest;
    QList<quint32> displayIDs;
    for (const ScreenDescription &screen : screens)
        displayIDs.append(screen.displayID);
    QPointer<WindowCaptureFlows> self(this);
    // Like the area overlay, the picker shows stills taken before it maps.
    m_with.capture.stills(displayIDs)
        .then(QCoreApplication::instance(),
            [self, request, windows, screens, timerSeconds](const QHash<quint32, QImage> &stills) {
                if (!self || self->m_pickerRequest != request || !self->m_pickerSession)
                    return;
                WindowPickerController::Environment pickerEnvironment;
                pickerEnvironment.labels
                    = std::make_shared<PickerLabels>(self->m_sources.apps, *self->m_sources.desktop);
                pickerEnvironment.platform = &self->m_with.platform;
                auto *picker = new WindowPickerController(windows, screens, stills, pickerEnvironment, self.data());
                self->m_picker = picker;
                connect(picker, &WindowPickerController::chosen, self.data(),
                    [self, picker, timerSeconds](const WindowPickerChoice &choice) {
                        picker->deleteLater();
                        if (self)
                            self->picked(choice, timerSeconds);
                    });
                picker->show();
                if (picker->isShown())
                    Q_EMIT self->pickerShown();
            });
}

void WindowCaptureFlows::picked(const WindowPickerChoice &choice, int timerSeconds)
{
    m_picker = nullptr;
    m_pickerSession.reset();
    if (m_pickerEnd) {
        auto end = std::move(m_pickerEnd);
        m_pickerEnd = nullptr;
        end();
    }
    switch (choice.kind) {
    case WindowPickerChoice::Kind::window:
        // Shift at the click, or still held now, inverts the backdrop setting for this capture.
        if (choice.window)
            captureWindow(*choice.window, timerSeconds, choice.shift || m_sources.desktop->shiftHeld());
        break;
    case WindowPickerChoice::Kind::screen:
        captureScreen(choice.displayID, timerSeconds);
        break;
    case WindowPickerChoice::Kind::area:
        if (timerSeconds <= 0)
            m_area.captureArea(SelectionMode::capture, false, std::nullopt);
        else
            startTimerCapture(timerSeconds);
        break;
    case WindowPickerChoice::Kind::cancel:
        break;
    }
}

void WindowCaptureFlows::captureWindow(const CapturableWindow &window, int timerSeconds, bool swapBackground)
{
    QPointer<WindowCaptureFlows> self(this);
    const quint32 windowID = window.info.id;
    auto action = [self, windowID, swapBackground] {
        if (!self)
            return;
        const std::shared_ptr<CaptureGate::Session> session = self->m_with.gate.beginShared();
        QTimer::singleShot(settleMilliseconds, self.data(), [self, session, windowID, swapBackground] {
            const ScreenshotSettings settings(self->m_with.preferences.completeView());
            const bool showCursor = GeneralSettings(self->m_with.preferences.completeView()).captureCursor;
            whenReady(self->m_with.capture.captureWindow(windowID, settings.windowShadow, showCursor), self.data(),
                [self, session, settings, windowID, swapBackground](const CaptureResult<WindowCapture> &result) {
                    if (!self)
                        return;
                    if (!result.ok()) {
                        session->end();
                        self->m_with.errors.present(result.error());
                        return;
                    }
                    std::function<WallpaperFill(std::optional<quint32>)> wallpaper;
                    if (const WallpaperSource *source = self->m_sources.wallpaper.get())
                        wallpaper = [source](std::optional<quint32> displayID) { return source->wallpaper(displayID); };
                    const QImage image
                        = WindowBackdropChoice::finish(result.value(), settings, swapBackground, wallpaper);
                    const std::optional<CaptureApp> app
                        = self->m_sources.apps ? self->m_sources.apps->appForWindow(windowID) : std::nullopt;
                    self->m_area.delivery().deliver(
                        image, SelectionMode::capture, LibraryCaptureSource::window, std::nullopt, app, std::nullopt);
                    session->end();
                });
        });
    };
    if (timerSeconds >= 1)
        countdown(timerSeconds, window.frame, action);
    else
        action();
}

void WindowCaptureFlows::captureScreen(quint32 displayID, int timerSeconds)
{
    QScreen *screen = ScreenHelpers::screenForDisplayID(displayID);
    if (!screen)
        return;
    const QSize size = screen->geometry().size();
    const CaptureRegion region(displayID, QRectF(0, 0, size.width(), size.height()));
    QPointer<WindowCaptureFlows> self(this);
    auto action = [self, region] {
        if (self)
            self->m_area.captureImage(
                region, SelectionMode::capture, LibraryCaptureSource::fullscreen, std::nullopt, false);
    };
    if (timerSeconds <= 0)
        QTimer::singleShot(settleMilliseconds, this, action);
    else
        countdown(timerSeconds, QRectF(screen->geometry()), action);
}

void WindowCaptureFlows::startTimerCapture(int seconds)
{
    QPointer<WindowCaptureFlows> self(this);
    m_area.choose(SelectionMode::timer, false, {}, [self, seconds](const CaptureRegion &region) {
        if (!self)
            return;
        QScreen *screen = ScreenHelpers::screen(region);
        if (!screen)
            return;
        // The area in Qt's desktop coordinates: the screen's corner plus the area's place on it.
        const QRectF frame = region.rect.translated(QPointF(screen->geometry().topLeft()));
        self->countdown(seconds, frame, [self, region] {
            if (self)
                self->m_area.captureImage(region, SelectionMode::timer, std::nullopt, std::nullopt, false);
        });
    });
}

void WindowCaptureFlows::countdown(int seconds, const QRectF &frame, std::function<void()> action)
{
    if (m_countdown)
        m_countdown->finish(false);
    const std::shared_ptr<CaptureGate::Session> session = m_with.gate.beginShared();
    auto *controller = new CountdownController(m_with.platform, this);
    m_countdown = controller;
    QPointer<WindowCaptureFlows> self(this);
    connect(controller, &CountdownController::finished, this,
        [self, controller, session, action = std::move(action)](bool completed) {
            session->end();
            controller->deleteLater();
            if (self && self->m_countdown == controller)
                self->m_countdown = nullptr;
            if (!completed || !self)
                return;
            // The panel and the outline leave the screen before the capture.
            QTimer::singleShot(settleMilliseconds, self.data(), action);
        });
    controller->start(seconds, frame);
}

bool WindowCaptureFlows::windowPickerActive() const
{
    return bool(m_pickerSession);
}

bool WindowCaptureFlows::countdownActive() const
{
    return m_countdown && m_countdown->isRunning();
}
