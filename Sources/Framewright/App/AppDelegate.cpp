#include "Framewright/App/AppDelegate.h"

#include "Framewright/App/AppMenuState.h"
#include "Framewright/App/MainMenu.h"
#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Recording/RecordingStart.h"
#include "Framewright/Services/AppEnvironment.h"
#include "Framewright/Settings/AppearanceController.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FirstRunSettings.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Media/MediaReader.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

AppDelegate::AppDelegate(PreferencesStore &preferences, ShortcutStore &shortcuts, AppServices services,
    AppEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_shortcuts(shortcuts)
    , m_services(std::move(services))
    , m_environment(environment)
{
    m_menuState = std::make_unique<AppMenuState>(*m_services.flows, *m_services.desktop, *m_services.updates,
        m_preferences, [this] { return recorder().isActive(); });
    m_tray = std::make_unique<TrayController>(m_shortcuts, *m_menuState);
    connect(m_tray.get(), &TrayController::commandChosen, this, &AppDelegate::performMenuCommand);
    connect(
        m_menuState.get(), &AppMenuState::previousAreaChanged, m_tray.get(), &TrayController::updatePreviousAreaItem);
    m_hotKeys = std::make_unique<HotKeyRegistration>(
        m_environment.hotKeys(), m_shortcuts, [this] { return recorder().isActive(); });
    connect(m_hotKeys.get(), &HotKeyRegistration::actionPressed, this,
        [this](CaptureAction action) { perform(action, false); });
    connect(m_hotKeys.get(), &HotKeyRegistration::shortcutsApplied, m_tray.get(), &TrayController::rebuildMenu);
    connect(m_hotKeys.get(), &HotKeyRegistration::shortcutsApplied, m_tray.get(), &TrayController::updateMainMenu);
    connect(m_tray.get(), &TrayController::menuAboutToShow, m_hotKeys.get(), &HotKeyRegistration::retryUnavailable);
    if (m_services.windowArrivals) {
        // The library and the editors get their menus and count for the presence; every other window
        // (settings, viewers, permissions, setup, the text toast's window) only counts.
        connect(m_services.windowArrivals.get(), &WindowArrivals::menuWindowMade, this, &AppDelegate::adoptWindow);
        const auto track = [this](QWidget *window) {
            if (window)
                m_presence.track(window);
        };
        connect(m_services.windowArrivals.get(), &WindowArrivals::windowMade, this, track);
        connect(m_services.windowArrivals.get(), &WindowArrivals::smallWindowMade, this, track);
    }
}

AppDelegate::~AppDelegate()
{
    // The services go after this body, and a window one of them makes on its way out must not reach a
    // delegate that is half gone.
    if (m_services.windowArrivals)
        m_services.windowArrivals->disconnect(this);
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

void AppDelegate::launch()
{
    FramewrightDefaults::registerDefaults(m_preferences);

    m_appearance = new AppearanceController(m_preferences, this);
    m_appearance->apply();
    m_appearance->follow();

    m_tray->updateMainMenu();
    // The icon may be made later, once the desktop's watcher of status icons answers.
    connect(m_tray.get(), &TrayController::iconMade, this, [this] { recorder().setTrayIcon(m_tray->icon()); });
    m_tray->showIcon();
    m_menuState->watchPreviousArea();

    m_hotKeys->start();

    const QPointer<AppDelegate> self(this);
    recorder().setOnActiveChange([self] {
        if (self)
            self->m_hotKeys->update();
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
            self->m_tray->rebuildMenu();
    });
    // An installed update leaves through the normal quit, which a running capture refuses.
    m_services.updates->setQuit([self] {
        if (!self || !self->canQuit())
            return false;
        self->m_environment.quitApplication();
        return true;
    });
    // The windows of the launch wait for the icon to be on screen, and for a silent status icon
    // service only a moment.
    constexpr std::chrono::milliseconds iconPatience(500);
    m_tray->whenIconMade(
        this, iconPatience, [this] { m_environment.whenTrayIconShows(this, [this] { finishLaunching(); }); });
}

void AppDelegate::finishLaunching()
{
    // Its symbols take a while to draw; the icon does not wait for them.
    if (!m_tray->menu())
        m_tray->rebuildMenu();
    m_services.updateAnnouncer->start(isCapturingPredicate(), holdsWorkPredicate());
    m_services.updates->start();

    const UpdateAnnouncer::QuietRelaunch relaunch
        = UpdateAnnouncer::takeQuietRelaunch(m_preferences, QDateTime::currentDateTimeUtc());
    // A login is not the user asking for the library: the program waits in the tray.
    if (!m_launchAction && (!(relaunch.quiet || m_startsQuietly) || relaunch.libraryWasOpen))
        library().showHistory();

    showSetupIfNeeded();
    if (m_startsQuietly)
        m_whatsNewWaits = true;
    else
        m_services.whatsNew->showIfNeeded();
    prepareForCaptures();
    m_launched = true;
    emit launchFinished();
    if (const std::optional<CaptureAction> action = std::exchange(m_launchAction, std::nullopt))
        perform(*action, false);
}

void AppDelegate::performWhenLaunched(CaptureAction action)
{
    if (m_launched)
        perform(action, false);
    else
        m_launchAction = action;
}

void AppDelegate::prepareForCaptures()
{
    if (!m_environment.isGranted(PermissionKind::screenRecording))
        return;
    m_environment.runLater(warmUpDelay, this, [this] {
        // The desktop's settings are read once and followed from then on; read first by the
        // animations a capture starts, they would cost that capture a few round trips.
        m_environment.readDesktopSettings();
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

void AppDelegate::secondInstanceStarted(bool hasVisibleWindows)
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
        secondInstanceStarted(visible);
        return;
    }
    // One hand-over, one alert for the files it could not take, however many there were.
    QStringList absolute;
    absolute.reserve(paths.size());
    for (const QString &path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    library().presentFiles(absolute, LibraryCaptureSource::file);
}

bool AppDelegate::canQuit()
{
    if (recorder().isActive() || scrolling().isActive()) {
        m_environment.showAlert(QStringLiteral("Lumatrope couldn't finish"),
            QStringLiteral("Finish or discard the active capture before quitting."));
        return false;
    }
    return true;
}

void AppDelegate::shutDown()
{
    // The end runs in this order, each step before what the next takes away; only then does main
    // destroy the program's objects, in the reverse order of their making.
    // 1. Nothing new starts: the search, the watch for captures, the covers, the hot keys.
    m_services.search->cancel();
    desktop().stopCaptureWatch();
    desktop().removeCovers();
    m_hotKeys->stop();
    // 2. The library writer: the work of the last moments (an edit, a note, a capture being stored)
    //    reaches the disk before the event loop's end leaves its continuations unrun; a disk that
    //    hangs does not hold the end for ever.
    constexpr std::chrono::seconds endBound(5);
    const QDeadlineTimer deadline(endBound);
    if (m_services.library)
        m_services.library->finishPendingWrites(deadline);
    // 3. The title reader: its worker ends, and what it still holds is answered with no lines while
    //    the library that asked still stands.
    if (m_services.library)
        m_services.library->stopReaders();
    // 4. The helpers on Qt's shared pool (a capture's processing and its PNG encoder's helpers,
    //    thumbnails, a movie's first frame) end, within what is left of the same bound: Qt waits for
    //    them only as the application object goes, after the objects they answer to.
    if (!QThreadPool::globalInstance()->waitForDone(int(deadline.remainingTime())))
        SystemLog::warning(QStringLiteral("Lumatrope ended while background work was still running."));
}

void AppDelegate::quit()
{
    if (canQuit())
        m_environment.quitApplication();
}

FinishingQuit::Work AppDelegate::unfinishedWork()
{
    const QPointer<AppDelegate> self(this);
    const auto taking = [self] {
        if (!self || !self->m_recorder)
            return false;
        const RecordingController::Lifecycle stage = self->m_recorder->lifecycle();
        return stage == RecordingController::Lifecycle::recording || stage == RecordingController::Lifecycle::finishing;
    };
    return { taking, [self, taking](std::function<void()> done) {
                if (taking())
                    self->m_recorder->finishForQuit(std::move(done));
                else
                    done();
            } };
}

void AppDelegate::withLastScreenshot(std::function<void(const Screenshot &)> use)
{
    QPointer<AppDelegate> self(this);
    const auto none = [self] {
        if (self)
            self->m_environment.showNotice(QStringLiteral("No screenshot yet"),
                QStringLiteral("Take one, then try again."), QStringLiteral("photo"));
    };
    // Asked in the first moments of a start, before the library's writer has read the records: the
    // answer waits for them rather than saying there is none.
    if (!library().recordsKnown()) {
        m_environment.runLater(std::chrono::milliseconds(20), this,
            [this, use = std::move(use)]() mutable { withLastScreenshot(std::move(use)); });
        return;
    }
    const LibraryResult<QList<LibraryItem>> loaded = library().records();
    const QList<LibraryItem> items = loaded.ok() ? loaded.value() : QList<LibraryItem>();
    const auto newest = std::find_if(
        items.cbegin(), items.cend(), [](const LibraryItem &item) { return item.kind == LibraryMediaKind::image; });
    if (newest == items.cend()) {
        none();
        return;
    }
    // Only the newest picture is tried: an older one would not be "the last screenshot".
    const LibraryItem item = *newest;
    library().imageInBackground(item, [self, item, none, use = std::move(use)](const QImage &image) {
        if (!self)
            return;
        if (image.isNull()) {
            none();
            return;
        }
        use(Screenshot { image, item });
    });
}

void AppDelegate::pinImageFile()
{
    const std::optional<QString> path = m_environment.chooseImageToPin();
    if (!path)
        return;
    // A file from anywhere, read away from this thread through the one reader that bounds what a
    // header may ask for.
    QPointer<AppDelegate> self(this);
    whenReady(QtConcurrent::run([file = *path] {
        const QImage image = MediaReader::readImage(file);
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }),
        this, [self](const QImage &image) {
            if (self && !image.isNull())
                self->library().pin(image, std::nullopt);
        });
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

void AppDelegate::adoptWindow(QWidget *window, WindowMenus menus)
{
    if (!window)
        return;
    m_tray->mainMenu().attach(window, menus);
    m_presence.track(window);
    if (m_whatsNewWaits) {
        m_whatsNewWaits = false;
        // After the window the user opened, not in its making.
        m_environment.runLater(std::chrono::milliseconds(0), this, [this] { m_services.whatsNew->showIfNeeded(); });
    }
}

int AppDelegate::selfTimerSeconds() const
{
    return GeneralSettings(m_preferences.completeView()).selfTimerSeconds;
}
