/*
 * Assembles the update machinery for the running program from the parts that do the work. The
 * controller is built first, with an updater only where the executable lies in an update install
 * root, and its notices are wired to the notice display. The announcer is then built over that
 * controller and over an object that answers questions about the desktop. Both factories hand
 * ownership to the caller, while the references passed in have to outlive what is returned.
 */
#include "Framewright/Updates/ProgramUpdates.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Services/LibraryWindowController.h"
#include "Framewright/Shell/LoginItem.h"
#include "Framewright/Updates/QuietUpdateAnnouncer.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateSource.h"
#include "Framewright/Updates/UpdateWindow.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Desktop/ScreenLockState.h"
#include "Platform/Updates/Updater.h"

#include <QCoreApplication>
#include <QPointer>

std::unique_ptr<SelfUpdateController> makeProgramUpdateController(Notices &notices, PreferencesStore &preferences)
{
    std::unique_ptr<Updater> updater;
    // Outside such a root the result is empty and `updater` stays null, which the controller takes
    // to mean that updates come from elsewhere.
    if (const auto root = UpdateInstallRoot::containing(QCoreApplication::applicationFilePath())) {
        UpdaterSettings settings;
        settings.feed = UpdateSource::feed();
        settings.publicKey = UpdateSource::publicKey();
        settings.root = root->path();
        settings.runningVersion = UpdateSource::programVersion();
        settings.architecture = UpdateSource::architecture();
        updater = std::make_unique<Updater>(settings);
        // A login item that an older version wrote names that version's folder: it would keep
        // starting the old version after every update.
        LoginItem::refresh(QCoreApplication::applicationFilePath());
    }
    auto controller = std::make_unique<SelfUpdateController>(std::move(updater), UpdateSource::programVersion());
    SelfUpdateController *self = controller.get();
    // The stored last check and switches have to be in place before the controller is started,
    // because start() computes the first check from them.
    self->keepIn(preferences);
    // `notices` is the context object, so the connection ends when either side is destroyed. The
    // retry callback holds the bare controller pointer, so the controller must live as long as
    // such a notice can be answered.
    QObject::connect(
        self, &SelfUpdateController::noticeRequested, &notices, [&notices, self](const UpdateNotice &notice) {
            if (notice.offersRetry)
                notices.show(notice.title, notice.message, notice.symbol, QStringLiteral("Try Again"),
                    [self] { self->checkForUpdates(); });
            else
                notices.show(notice.title, notice.message, notice.symbol);
        });
    new UpdateWindow(*self); // a child of the controller
    return controller;
}

// The platform is held through a QPointer and may go first, after which idleSeconds() gives 0. The
// library window is a plain reference and must outlive this object, and the lock state is deleted
// with it as a child.
ProgramQuietDesktop::ProgramQuietDesktop(
    CapturePlatform &platform, LibraryWindowController &libraryWindow, QObject *parent)
    : QObject(parent), m_platform(&platform), m_libraryWindow(libraryWindow), m_lock(new ScreenLockState(this))
{ }

double ProgramQuietDesktop::idleSeconds() const
{
    // Where the display cannot tell, nobody counts as away; a locked screen still does.
    return m_platform ? m_platform->idleSeconds().value_or(0) : 0;
}

bool ProgramQuietDesktop::screenLocked() const
{
    return m_lock->locked();
}

bool ProgramQuietDesktop::libraryWindowOpen() const
{
    return m_libraryWindow.isOpen();
}

QuietUpdateAnnouncer::Environment programAnnouncerEnvironment()
{
    QuietUpdateAnnouncer::Environment environment;
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    environment.readTimingVariables();
    return environment;
}

std::unique_ptr<QuietUpdateAnnouncer> makeProgramUpdateAnnouncer(SelfUpdateController &updates,
    PreferencesStore &preferences, Notices &notices, CapturePlatform &platform, LibraryWindowController &libraryWindow)
{
    // Created without a parent because the announcer needs it in its constructor. As a child it is
    // deleted in the QObject base destructor, after the announcer's own members are gone.
    auto *desktop = new ProgramQuietDesktop(platform, libraryWindow);
    auto announcer = std::make_unique<QuietUpdateAnnouncer>(
        updates, preferences, notices, *desktop, programAnnouncerEnvironment());
    // The desktop's answers go with the announcer that asks them.
    desktop->setParent(announcer.get());
    return announcer;
}
