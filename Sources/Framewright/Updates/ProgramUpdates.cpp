#include "Framewright/Updates/ProgramUpdates.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Services/LibraryWindowController.h"
#include "Framewright/Shell/LoginItem.h"
#include "Framewright/Updates/QuietUpdateAnnouncer.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateSource.h"
#include "Framewright/Updates/UpdateWindow.h"
#include "Platform/Desktop/UserPresence.h"
#include "Platform/Updates/Updater.h"

#include <QCoreApplication>

std::unique_ptr<SelfUpdateController> makeProgramUpdateController(Notices &notices, PreferencesStore &preferences)
{
    std::unique_ptr<Updater> updater;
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
    self->keepIn(preferences);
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

std::unique_ptr<QuietUpdateAnnouncer> makeProgramUpdateAnnouncer(SelfUpdateController &updates,
    PreferencesStore &preferences, Notices &notices, std::shared_ptr<XcbConnection> display,
    LibraryWindowController &libraryWindow)
{
    QuietUpdateAnnouncer::Environment environment;
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Without the extension nobody counts as away; a locked screen still does.
    environment.idleSeconds = [display] { return UserPresence::idleSeconds(display).value_or(0); };
    environment.screenLocked = [] { return UserPresence::screenLocked(); };
    environment.libraryWindowOpen = [&libraryWindow] { return libraryWindow.isOpen(); };
    environment.readTimingVariables();
    return std::make_unique<QuietUpdateAnnouncer>(updates, preferences, notices, environment);
}
