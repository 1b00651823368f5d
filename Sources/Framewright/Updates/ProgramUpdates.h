#pragma once

#include <memory>

class LibraryWindowController;
class Notices;
class PreferencesStore;
class QuietUpdateAnnouncer;
class SelfUpdateController;
class XcbConnection;

// The program's update controller: with our updater over the built-in feed and key when the running
// executable lies in a self-updating install, without one (never a request) for a distribution's
// package or a build tree. Its notices go to `notices`; the last check and the user's switches are
// kept in `preferences`.
std::unique_ptr<SelfUpdateController> makeProgramUpdateController(Notices &notices, PreferencesStore &preferences);

// The announcer of updates found in the background, with the quiet installation that reads the user's
// idle time from the X screen-saver extension and the lock from logind or the screen saver.
std::unique_ptr<QuietUpdateAnnouncer> makeProgramUpdateAnnouncer(SelfUpdateController &updates,
    PreferencesStore &preferences, Notices &notices, std::shared_ptr<XcbConnection> display,
    LibraryWindowController &libraryWindow);
