#include "Framewright/App/AppDelegate.h"

#include "Framewright/App/HotKeyBackend.h"
#include "Framewright/App/MainMenu.h"
#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Recording/RecordingStart.h"
#include "Framewright/Services/AppEnvironment.h"
#include "Framewright/Settings/AppearanceController.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FirstRunSettings.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "Platform/Desktop/XSettings.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Media/MediaReader.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

const QString &lastRecordingRegionKey = RecordingStart::lastRegionKey;

} // namespace

AppDelegate::AppDelegate(PreviousCaptureArea &previousArea, PreferencesStore &preferences, ShortcutStore &shortcuts,
    AppServices services, AppEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_previousArea(previousArea)
    , m_preferences(preferences)
    , m_shortcuts(shortcuts)
    , m_services(std::move(services))
    , m_environment(environment)
{
    m_mainMenu = new MainMenu([this](const MenuCommand &command) { performMenuCommand(command); },
        [this](QAction *action, const MenuCommand &command) { validateMenuItem(action, command); }, this);
    // The windows the environment makes are small ones (permission windows): they count for the
    // presence but carry no main menu.
    m_environment.setOnWindowMade([self = QPointer<AppDelegate>(this)](QWidget *window) {
        if (self && window)
            self->m_presence.track(window);
    });
    // The settings window is an ordinary window: the main menu and the presence.
    if (m_services.settings)
        m_services.settings->setOnWindowMade([self = QPointer<AppDelegate>(this)](QWidget *window) {
            if (self)
                self->adoptWindow(window);
        });
    m_services.editors->setOnWindowMade([self = QPointer<AppDelegate>(this)](QWidget *window) {
        if (self)
            self->adoptWindow(window);
    });
    m_services.libraryWindow->setOnWindowMade([self = QPointer<AppDelegate>(this)](QWidget *window) {
        if (self)
            self->adoptWindow(window);
    });
}

AppDelegate::~AppDelegate()
{
    m_environment.setOnWindowMade({});
    if (m_services.settings)
        m_services.settings->setOnWindowMade({});
    m_services.editors->setOnWindowMade({});
    m_services.libraryWindow->setOnWindowMade({});
    delete m_statusItem;
    delete m_statusMenu.data();
}

RecordingController &AppDelegate::recorder()
{
    if (!m_recorder)
        m_recorder = m_services.makeRecorder(library(), *m_services.capture);
    return *m_recorder;
}

ScrollingController &AppDelegate::scrolling()
{
    if (!m_scrolling)
        m_scrolling = m_services.makeScrolling(*m_services.capture);
    return *m_scrolling;
}

void AppDelegate::applicationDidFinishLaunching()
{
    FramewrightDefaults::registerDefaults(m_preferences);

    m_appearance = new AppearanceController(m_preferences, this);
    m_appearance->apply();
    m_appearance->follow();

    installMainMenu();
    createStatusItem();

    auto observeScreen = [this](QScreen *screen) {
        m_screenObservers.append(
            connect(screen, &QScreen::geometryChanged, this, &AppDelegate::refreshPreviousAreaAvailability));
    };
    for (QScreen *screen : QGuiApplication::screens())
        observeScreen(screen);
    m_screenObservers.append(
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, observeScreen](QScreen *screen) {
            observeScreen(screen);
            refreshPreviousAreaAvailability();
        }));
    m_screenObservers.append(
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &AppDelegate::refreshPreviousAreaAvailability));
    // A capture that becomes the previous area is stored in the preferences.
    connect(&m_preferences, &PreferencesStore::valuesChanged, this, [this](const QStringList &keys) {
        if (keys.contains(PreviousCaptureArea::key()))
            refreshPreviousAreaAvailability();
    });

    registerShortcuts();

    const QPointer<AppDelegate> self(this);
    recorder().setOnActiveChange([self] {
        if (self)
            self->registerHotKeys();
    });
    library().setOnCapture([self](CaptureAction action) {
        if (self)
            self->perform(action, false);
    });
    flows().setPerform([self](CaptureAction action) {
        if (self)
            self->perform(action, true);
    });
    m_services.selection->setBeforeStill([self](std::function<void()> proceed) {
        if (self)
            self->desktop().waitUntilCovered(std::move(proceed));
    });
    m_services.updates->setOnChange([self] {
        if (self)
            self->rebuildMenu();
    });
    // An installed update leaves through the normal quit, which a running capture refuses.
    m_services.updates->setQuit([self] {
        if (!self || !self->applicationShouldTerminate())
            return false;
        self->m_environment.quitApplication();
        return true;
    });
    m_environment.whenStatusItemShows(this, [this] { finishLaunching(); });
}

void AppDelegate::finishLaunching()
{
    // Its symbols take a while to draw; the icon does not wait for them.
    if (!m_statusMenu)
        rebuildMenu();
    m_services.updateAnnouncer->start(isCapturingPredicate(), holdsWorkPredicate());
    m_services.updates->start();

    const UpdateAnnouncer::QuietRelaunch relaunch
        = UpdateAnnouncer::takeQuietRelaunch(m_preferences, QDateTime::currentDateTimeUtc());
    if (!relaunch.quiet || relaunch.libraryWasOpen)
        library().showHistory();

    showSetupIfNeeded();
    m_services.whatsNew->showIfNeeded();
    prepareForCaptures();
    emit launchFinished();
}

void AppDelegate::prepareForCaptures()
{
    if (!m_environment.isGranted(PermissionKind::screenRecording))
        return;
    m_environment.runLater(warmUpDelay, this, [this] {
        // The desktop's settings are read once and followed from then on; read first by the
        // animations a capture starts, they would cost that capture a few round trips.
        XSettings::current();
        // The covers' stills wait for the warm-up's grabs, which share their thread.
        // The application is the context: the delegate may be gone when the grab thread answers.
        QPointer<AppDelegate> self(this);
        m_services.capture->warmUp().then(QCoreApplication::instance(), [self] {
            if (self)
                self->desktop().prepare({});
        });
    });
}

void AppDelegate::showSetupIfNeeded()
{
    if (FirstRunSettings(m_preferences.completeView()).setupShown)
        return;
    showSetup();
}

void AppDelegate::showSetup()
{
    m_services.setup->show([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->perform(CaptureAction::area, false);
    });
}

void AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        m_services.libraryWindow->show(library());
}

void AppDelegate::openFile(const QString &path)
{
    library().presentFile(QFileInfo(path).absoluteFilePath(), LibraryCaptureSource::file, [path](bool added) {
        if (!added)
            SystemLog::warning(QStringLiteral("Lumatrope could not open %1").arg(path));
    });
}

void AppDelegate::openFiles(const QStringList &paths)
{
    if (paths.isEmpty()) {
        bool visible = false;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = window->windowType();
            visible = visible || (window->isVisible() && (type == Qt::Window || type == Qt::Dialog));
        }
        applicationShouldHandleReopen(visible);
        return;
    }
    for (const QString &path : paths)
        openFile(path);
}

bool AppDelegate::applicationShouldTerminate()
{
    if (recorder().isActive() || scrolling().isActive()) {
        m_environment.showAlert(QStringLiteral("Lumatrope couldn't finish"),
            QStringLiteral("Finish or discard the active capture before quitting."));
        return false;
    }
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    m_services.search->cancel();
    desktop().stopCaptureWatch();
    desktop().removeCovers();
    unregisterShortcuts();
    // The work of the last moments (an edit, a note, a capture being stored) reaches the disk before
    // the event loop's end leaves its continuations unrun; a disk that hangs does not hold the end for ever.
    constexpr std::chrono::seconds writeBound(5);
    if (m_services.library)
        m_services.library->finishPendingWrites(QDeadlineTimer(writeBound));
}

void AppDelegate::quit()
{
    if (applicationShouldTerminate())
        m_environment.quitApplication();
}

std::optional<CaptureRegion> AppDelegate::previousRegion() const
{
    return m_previousArea.availableRegion(ScreenHelpers::displays());
}

std::optional<CaptureRegion> AppDelegate::lastRecordingRegion() const
{
    return RecordingStart::storedRegion(m_preferences);
}

void AppDelegate::setLastRecordingRegion(const std::optional<CaptureRegion> &region)
{
    if (!region) {
        m_preferences.set(lastRecordingRegionKey, QByteArray("null"));
        return;
    }
    if (const std::optional<QByteArray> json = region->toJson())
        m_preferences.set(lastRecordingRegionKey, *json);
    else
        m_preferences.remove(lastRecordingRegionKey);
}

std::optional<AppDelegate::Screenshot> AppDelegate::lastScreenshot()
{
    const LibraryResult<QList<LibraryItem>> loaded = library().store().load();
    const QList<LibraryItem> items = loaded.ok() ? loaded.value() : QList<LibraryItem>();
    for (const LibraryItem &item : items) {
        if (item.kind != LibraryMediaKind::image)
            continue;
        // Only the newest picture is tried: an older one would not be "the last screenshot".
        const QImage image = library().image(item);
        if (image.isNull())
            break;
        return Screenshot { image, item };
    }
    m_environment.showNotice(
        QStringLiteral("No screenshot yet"), QStringLiteral("Take one, then try again."), QStringLiteral("photo"));
    return std::nullopt;
}

void AppDelegate::pinImageFile()
{
    const std::optional<QString> path = m_environment.chooseImageToPin();
    if (!path)
        return;
    // A file from anywhere: read through the one reader that bounds what a header may ask for.
    const QImage image = MediaReader::readImage(*path);
    if (image.isNull())
        return;
    library().pin(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), std::nullopt);
}

bool AppDelegate::isCapturing()
{
    return m_services.gate->busy() || m_services.selection->isSelecting() || recorder().isActive()
        || scrolling().isActive() || flows().windowPickerActive() || flows().countdownActive()
        || flows().captureBarVisible();
}

bool AppDelegate::holdsWork() const
{
    return m_services.pins->pinCount() > 0 || m_services.editors->anyOpen();
}

std::function<bool()> AppDelegate::isCapturingPredicate()
{
    return [self = QPointer<AppDelegate>(this)] { return self && self->isCapturing(); };
}

std::function<bool()> AppDelegate::holdsWorkPredicate()
{
    return [self = QPointer<AppDelegate>(this)] { return self && self->holdsWork(); };
}

void AppDelegate::adoptWindow(QWidget *window)
{
    if (!window)
        return;
    m_mainMenu->attach(window);
    m_presence.track(window);
}

int AppDelegate::selfTimerSeconds() const
{
    return GeneralSettings(m_preferences.completeView()).selfTimerSeconds;
}
