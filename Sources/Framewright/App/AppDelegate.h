#pragma once

#include "Framewright/Services/AppServices.h"
#include "Framewright/Shell/AppPresence.h"
#include "Framewright/Shell/CaptureAction.h"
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
class ShortcutStore;
class CaptureError;
struct MenuCommand;

// The spine of the program: it owns the long-lived services, runs the launch sequence, answers the
// application's events (reopen, open file, quit), is the target of every menu item and hot key, and
// keeps what the capture flows share (the busy flag, the previous area, the last recording area, the
// presentation of capture errors). GUI thread only.
//
// Its operations live in several files by role: AppDelegate.cpp (launch, quit, files, shared state),
// AppDelegateDispatch.cpp (the actions), AppDelegateMenus.cpp (status menu, main menu),
// AppDelegateHotKeys.cpp (global hot keys).
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The pause after a menu or the capture bar closed, so that it is off the screen before a capture.
    static constexpr std::chrono::milliseconds menuCloseDelay { 180 };
    // The wait before the capture service is warmed up at launch.
    static constexpr std::chrono::milliseconds warmUpDelay { 2000 };

    AppDelegate(PreviousCaptureArea &previousArea, PreferencesStore &preferences, ShortcutStore &shortcuts,
        AppServices services, AppEnvironment &environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    // --- Launch, files, quitting
    void applicationDidFinishLaunching();
    void prepareForCaptures();
    void showSetupIfNeeded();
    void showSetup();
    // A start without files while we run: opens the library window when no window is visible.
    void applicationShouldHandleReopen(bool hasVisibleWindows);
    // Adds the file to the library and opens it; answers whether that worked.
    bool openFile(const QString &path);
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

    // --- What the capture flows share
    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    CaptureService &capture() { return *m_services.capture; }
    SelectionController &selection() { return *m_services.selection; }
    PreviousCaptureArea &previousArea() { return m_previousArea; }
    LibraryController &library() { return *m_services.library; }
    DesktopController &desktop() { return *m_services.desktop; }
    SettingsController &settings() { return *m_services.settings; }
    CaptureFlows &flows() { return *m_flows; }
    RecordingController &recorder();
    ScrollingController &scrolling();
    PreferencesStore &preferences() { return m_preferences; }
    AppPresence &presence() { return m_presence; }
    MainMenu &mainMenu() { return *m_mainMenu; }
    AppEnvironment &environment() { return m_environment; }

    // The connected displays as the capture code sees them.
    static QList<DisplayGeometry> displays();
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
    void presentCaptureError(const CaptureError &error);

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

    // The windows a launch or an action made, for the main menu and the presence tracker.
    void adoptWindow(QWidget *window);

Q_SIGNALS:
    // The status menu was rebuilt (tests, and whoever shows it).
    void statusMenuRebuilt();

private:
    void startFlow(CaptureAction action);
    void runDirect(CaptureAction action);
    void createStatusItem();
    int selfTimerSeconds() const;

    PreviousCaptureArea &m_previousArea;
    PreferencesStore &m_preferences;
    ShortcutStore &m_shortcuts;
    AppServices m_services;
    AppEnvironment &m_environment;
    std::unique_ptr<CaptureFlows> m_flows;
    std::unique_ptr<RecordingController> m_recorder;
    std::unique_ptr<ScrollingController> m_scrolling;
    AppPresence m_presence;
    AppearanceController *m_appearance = nullptr;
    MainMenu *m_mainMenu = nullptr;
    QSystemTrayIcon *m_statusItem = nullptr;
    QPointer<QMenu> m_statusMenu;
    bool m_busy = false;
    bool m_hotKeyHandlerInstalled = false;
    QMetaObject::Connection m_shortcutsObserver;
    QList<QMetaObject::Connection> m_screenObservers;
};
