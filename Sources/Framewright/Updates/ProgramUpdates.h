#pragma once

#include "Framewright/Updates/QuietUpdateAnnouncer.h"
#include "Framewright/Updates/QuietUpdateDesktop.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CapturePlatform;
class LibraryWindowController;
class Notices;
class PreferencesStore;
class ScreenLockState;
class SelfUpdateController;

// The program's update controller: with our updater over the built-in feed and key when the running
// executable lies in a self-updating install, without one (never a request) for a distribution's
// package or a build tree. Its notices go to `notices`; the last check and the user's switches are
// kept in `preferences`.
std::unique_ptr<SelfUpdateController> makeProgramUpdateController(Notices &notices, PreferencesStore &preferences);

// What the quiet installation reads of the desktop: the user's idle time from the platform, the lock
// from logind or the screen saver (the last answer: it is asked without waiting), and whether the library window is
// open.
class ProgramQuietDesktop : public QObject, public QuietUpdateDesktop
{
public:
    ProgramQuietDesktop(CapturePlatform &platform, LibraryWindowController &libraryWindow, QObject *parent = nullptr);

    double idleSeconds() const override;
    bool screenLocked() const override;
    bool libraryWindowOpen() const override;

private:
    QPointer<CapturePlatform> m_platform;
    LibraryWindowController &m_libraryWindow;
    ScreenLockState *m_lock = nullptr;
};

// The announcer's clock, the wall clock, and its timings, with those of the environment's variables.
QuietUpdateAnnouncer::Environment programAnnouncerEnvironment();

// The announcer of updates found in the background, with the quiet installation over a
// ProgramQuietDesktop and programAnnouncerEnvironment.
std::unique_ptr<QuietUpdateAnnouncer> makeProgramUpdateAnnouncer(SelfUpdateController &updates,
    PreferencesStore &preferences, Notices &notices, CapturePlatform &platform, LibraryWindowController &libraryWindow);
