#pragma once

#include "Framewright/App/AppServices.h"
#include "Framewright/Shell/AppPresence.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class AppEnvironment;
class AppearanceController;
class MainMenu;
class PreferencesStore;
class PreviousCaptureArea;
class QAction;

class QSystemTrayIcon;
class QTimer;
class ShortcutStore;
class CaptureError;
struct MenuCommand;

// The program's lifecycle: it keeps the services the composition root made, runs the launch
// sequence, answers the application's events (reopen, open file, quit) and is the target of every
// menu item and hot key, which it carries out through one action table. The flows get their
// collaborators from the composition root, never the delegate. GUI thread only.
//
// Its operations live in several files by role: AppDelegate.cpp (launch, quit, files),
// AppDelegateDispatch.cpp (the action table), AppDelegateMenus.cpp (status menu, main menu),
// AppDelegateHotKeys.cpp (global hot keys).
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The pause after a menu or the capture bar closed, so that it is off the screen before a capture.
    static constexpr std::chrono::milliseconds menuCloseDelay { 180 };
    // How often combinations that another program held are tried again.
    static constexpr std::chrono::milliseconds regrabInterval { 60000 };
    // A combination may be held only for a moment (another program starting, or checking whether it
    // is free): the first retry comes soon.
    static constexpr std::chrono::milliseconds firstRegrabDelay { 2000 };
    // The wait before the capture service is warmed up at launch.
    static constexpr std::chrono::milliseconds warmUpDelay { 2000 };

    AppDelegate(PreviousCaptureArea &previousArea, PreferencesStore &preferences, ShortcutStore &shortcuts,
        AppServices services, AppEnvironment &environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    // --- Launch, files, quitting
    // The icon and the hot keys at once; the icon's menu, the launch's windows and its work once the
    // icon shows, then launchFinished.
    void applicationDidFinishLaunching();
    void prepareForCaptures();
    void showSetupIfNeeded();
    void showSetup();
    // A start without files while we run: opens the library window when no window is visible.
    void applicationShouldHandleReopen(bool hasVisibleWindows);
    // Adds the file to the library and opens it; answers whether that worked.
    void openFile(const QString &path);
    // Files from the command line or from a later start; an empty list is a plain later start.
    void openFiles(const QStringList &paths);
    // Refuses (with an alert) while a recording or a scrolling capture runs.
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // The menus' Quit: asks applicationShouldTerminate, then ends the program.
    void quit();

    // --- Actions
    void perform(CaptureAction action, bool afterClosing);
    // The action of a menu item by its tag; a tag that names no action is ignored.
    void menuAction(int tag);

    // --- The lazily made controllers, and what the windows share
    RecordingController &recorder();
    ScrollingController &scrolling();
    AppPresence &presence() { return m_presence; }
    MainMenu &mainMenu() { return *m_mainMenu; }

    // The stored previous area while it still fits a connected display.
    std::optional<CaptureRegion> previousRegion() const;
    void refreshPreviousAreaAvailability();
    std::optional<CaptureRegion> lastRecordingRegion() const;
    void setLastRecordingRegion(const std::optional<CaptureRegion> &region);

    struct Screenshot
    {
        QImage image;
        LibraryItem item;
    };
    // The newest image of the library, or nothing after a notice.
    std::optional<Screenshot> lastScreenshot();
    // Lets the user pick an image file and pins it.
    void pinImageFile();

    // Whether a capture holds the screen in any way; whether the user holds work in a pin or editor.
    bool isCapturing();
    bool holdsWork() const;
    // The two as predicates that hold the delegate weakly (false once it is gone).
    std::function<bool()> isCapturingPredicate();
    std::function<bool()> holdsWorkPredicate();

    // --- Menus
    void rebuildMenu();
    void installMainMenu();
    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    QMenu *statusMenu() const { return m_statusMenu; }
    void performMenuCommand(const MenuCommand &command);
    // Enabling and retitling of the main menu's items before it opens.
    void validateMenuItem(QAction *action, const MenuCommand &command);

    // --- Hot keys
    void registerShortcuts();
    void registerHotKeys();
    void unregisterShortcuts();
    // Grabs again while some combination is held elsewhere (the status menu does it as it opens).
    void retryUnavailableHotKeys();

    // The windows a launch or an action made, for the main menu and the presence tracker.
    void adoptWindow(QWidget *window);

Q_SIGNALS:
    // The status menu was rebuilt (tests, and whoever shows it).
    void statusMenuRebuilt();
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
    void createStatusItem();
    // The key words of the menu's capture items, in place (the menu may be open).
    void refreshMenuKeys(QMenu *menu);
    int selfTimerSeconds() const;
    LibraryController &library() { return *m_services.library; }
    DesktopController &desktop() { return *m_services.desktop; }
    SettingsController &settings() { return *m_services.settings; }
    CaptureFlows &flows() { return *m_services.flows; }

    PreviousCaptureArea &m_previousArea;
    PreferencesStore &m_preferences;
    ShortcutStore &m_shortcuts;
    AppServices m_services;
    AppEnvironment &m_environment;
    std::unique_ptr<RecordingController> m_recorder;
    std::unique_ptr<ScrollingController> m_scrolling;
    AppPresence m_presence;
    AppearanceController *m_appearance = nullptr;
    MainMenu *m_mainMenu = nullptr;
    QSystemTrayIcon *m_statusItem = nullptr;
    QPointer<QMenu> m_statusMenu;
    bool m_hotKeyHandlerInstalled = false;
    QMetaObject::Connection m_shortcutsObserver;
    QMetaObject::Connection m_unavailableObserver;
    QTimer *m_regrabTimer = nullptr;
    QList<QMetaObject::Connection> m_screenObservers;
};
