#pragma once

#include "Framewright/App/AppServices.h"
#include "Framewright/App/FinishingQuit.h"
#include "Framewright/App/HotKeyRegistration.h"
#include "Framewright/App/TrayController.h"
#include "Framewright/Shell/AppPresence.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class AppEnvironment;
class AppMenuState;
class AppearanceController;
class PreferencesStore;
class ShortcutStore;
class CaptureError;
struct MenuCommand;

// The program's lifecycle: it keeps the services the composition root made, runs the launch
// sequence, answers the application's events (a second start, files to open, quit) and carries out
// every menu item and hot key through one action table. The flows get their collaborators from the
// composition root, never the delegate. GUI thread only.
//
// Its operations live in several files by role: AppDelegate.cpp (launch, quit, files),
// AppDelegateDispatch.cpp (the action table and the menus' commands). The menus are the tray
// controller's, the global hot keys the hot key registration's.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The pause after a menu or the capture bar closed, so that it is off the screen before a capture.
    static constexpr std::chrono::milliseconds menuCloseDelay { 180 };
    // The wait before the capture service is warmed up at launch.
    static constexpr std::chrono::milliseconds warmUpDelay { 2000 };

    AppDelegate(PreferencesStore &preferences, ShortcutStore &shortcuts, AppServices services,
        AppEnvironment &environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    // --- Launch, files, quitting
    // The icon and the hot keys at once; the icon's menu, the launch's windows and its work once the
    // icon shows, then launchFinished.
    void launch();
    // An action asked for on the command line (lumatrope --capture-area …), by this start or a later
    // one: carried out at once when the launch has finished, else right after it, in place of the
    // library window a plain start opens (the last one asked wins).
    void performWhenLaunched(CaptureAction action);
    // Set before launch by a start from the login item: no library window, and What's New waits until
    // the user opens a window.
    void setStartsQuietly(bool quietly) { m_startsQuietly = quietly; }
    void prepareForCaptures();
    void showSetupIfNeeded();
    void showSetup();
    // A start without files while we run: opens the library window when no window is visible.
    void secondInstanceStarted(bool hasVisibleWindows);
    // Adds the file to the library and opens it; answers whether that worked.
    void openFile(const QString &path);
    // Files from the command line or from a later start; an empty list is a plain later start.
    void openFiles(const QStringList &paths);
    // Refuses (with an alert) while a recording or a scrolling capture runs.
    bool canQuit();
    // On the way out: the hot keys are released, the search and the desktop covers end, and the last
    // writes reach the disk.
    void shutDown();
    // The menus' Quit: asks canQuit, then ends the program.
    void quit();
    // What any quit must finish first: a take being recorded is stopped and stored as its Stop stores
    // it, one being finished is waited for.
    FinishingQuit::Work unfinishedWork();

    // --- Actions
    void perform(CaptureAction action, bool afterClosing);
    // The action of a menu item by its tag; a tag that names no action is ignored.
    void menuAction(int tag);

    // --- The lazily made controllers, and what the windows share
    RecordingController &recorder();
    ScrollingController &scrolling();
    AppPresence &presence() { return m_presence; }
    TrayController &tray() { return *m_tray; }
    HotKeyRegistration &hotKeys() { return *m_hotKeys; }

    struct Screenshot
    {
        QImage image;
        LibraryItem item;
    };
    // Runs use with the newest image of the library once the library's writer has read it; without
    // one, a notice instead.
    void withLastScreenshot(std::function<void(const Screenshot &)> use);
    // Lets the user pick an image file and pins it.
    void pinImageFile();

    // Whether a capture holds the screen in any way; whether the user holds work in a pin or editor.
    bool isCapturing();
    bool holdsWork() const;
    // The two as predicates that hold the delegate weakly (false once it is gone).
    std::function<bool()> isCapturingPredicate();
    std::function<bool()> holdsWorkPredicate();

    // What a menu item asks for.
    void performMenuCommand(const MenuCommand &command);

    // A window with menus of its own that a launch or an action made: it gets its menu bar and counts
    // for the presence.
    void adoptWindow(QWidget *window, WindowMenus menus);

Q_SIGNALS:
    // The launch's windows are open and its work started: files handed to the program can open.
    void launchFinished();

private:
    void finishLaunching();
    // One row of the action table: how the action is admitted and what carries it out.
    struct ActionRoute
    {
        enum class Admission {
            direct, // runs at once, in the caller's turn
            capture, // admitted first (busy, recording, scrolling, permission), then a flow
            stopsRecording, // a capture while no recording runs; during one, the direct handler
        };
        Admission admission = Admission::direct;
        void (*handler)(AppDelegate &) = nullptr; // the flow of a capture, or the direct effect
        void (*whileRecording)(AppDelegate &) = nullptr;
    };
    static const ActionRoute &route(CaptureAction action);

    void admitCapture(CaptureAction action, bool afterClosing);
    void toggleDrawing(bool clear);
    void saveAllCards();
    void restoreLastCard();
    void showCaptureBarWhenCovered();
    int selfTimerSeconds() const;
    LibraryController &library() { return *m_services.library; }
    DesktopController &desktop() { return *m_services.desktop; }
    SettingsController &settings() { return *m_services.settings; }
    CaptureFlows &flows() { return *m_services.flows; }

    bool m_startsQuietly = false;
    bool m_whatsNewWaits = false;
    PreferencesStore &m_preferences;
    ShortcutStore &m_shortcuts;
    AppServices m_services;
    AppEnvironment &m_environment;
    std::unique_ptr<RecordingController> m_recorder;
    std::unique_ptr<ScrollingController> m_scrolling;
    AppPresence m_presence;
    AppearanceController *m_appearance = nullptr;
    // After the controllers: the menus and the hot keys ask whether a recording runs until they are gone.
    std::unique_ptr<AppMenuState> m_menuState;
    std::unique_ptr<TrayController> m_tray;
    std::unique_ptr<HotKeyRegistration> m_hotKeys;
    std::optional<CaptureAction> m_launchAction;
    bool m_launched = false;
};
