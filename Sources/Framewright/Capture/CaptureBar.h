#pragma once

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "FramewrightCore/Settings/GeneralSettings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CaptureGate;
class CaptureRouter;
class CoachTips;
class GlassFrame;
class HUDButton;

class PreferencesStore;
class QScreen;
class RunningCaptures;
class ShortcutStore;

// The all-in-one launcher's strip: seven capture tools, the self-timer, Options and close.
class CaptureBar : public QWidget
{
    Q_OBJECT

public:
    CaptureBar(const ShortcutStore &shortcuts, QWidget *parent = nullptr);

    void setTimer(int seconds);
    void setSelected(std::optional<CaptureAction> action);
    HUDButton *tool(CaptureAction action) const;
    HUDButton *optionsButton() const { return m_options; }
    HUDButton *closeButton() const { return m_close; }
    // The glass capsule without the clear margin round it, in Qt's desktop coordinates.
    QRect capsuleOnScreen() const;

Q_SIGNALS:
    void toolClicked(CaptureAction action);
    void timerClicked();
    void optionsClicked();
    void closeClicked();

private:
    QList<std::pair<CaptureAction, HUDButton *>> m_tools;
    HUDButton *m_timer = nullptr;
    HUDButton *m_options = nullptr;
    HUDButton *m_close = nullptr;
    GlassFrame *m_glass = nullptr;
};

// Shows the capture bar near the bottom of the pointer's screen and starts what is clicked on it:
// through the dispatcher as a menu item would, straight into the router's self-timed area and full
// screen while a timer is set, and into its window pick, keeping the bar above the picker until the
// pick ends. The timer choice is kept under "captureBarTimer". GUI thread only.
class CaptureBarController : public QObject
{
    Q_OBJECT

public:
    static inline const QString timerKey = GeneralSettings::Key::captureBarTimer;
    static inline const QList<int> timerChoices { 0, 3, 5, 10 };

    struct Collaborators
    {
        PreferencesStore &preferences;
        const ShortcutStore &shortcuts;
        CaptureGate &gate;
        // Whether a recording or a scrolling capture runs; none counts as nothing running.
        const RunningCaptures *running = nullptr;
        // Points a new user at the bar the first time it opens; none shows no tip.
        CoachTips *coachTips = nullptr;
    };

    // The router outlives the bar.
    CaptureBarController(Collaborators collaborators, CaptureRouter &router, QObject *parent = nullptr);
    ~CaptureBarController() override;

    // Runs an action as a status-menu item does; set once at launch.
    void setPerform(std::function<void(CaptureAction)> perform) { m_perform = std::move(perform); }

    void show();
    void close();
    bool isVisible() const;
    HUDPanel *panel() const { return m_panel; }
    CaptureBar *bar() const { return m_bar; }
    int timer() const { return m_timerSeconds; }
    // The next self-timer choice after a stored one: 0 → 3 → 5 → 10 → 0; anything else → 3.
    static int nextTimer(int seconds);

Q_SIGNALS:
    void shown();
    // Settings… in the Options menu: the settings window at the pane last shown.
    void settingsWanted();
    // The Options menu is open (tests).
    void optionsShown(QWidget *menu);

private:
    void makePanel();
    void place(QScreen *screen);
    void run(CaptureAction action);
    void cycleTimer();
    void showOptions();

    Collaborators m_with;
    CaptureRouter &m_router;
    std::function<void(CaptureAction)> m_perform;
    QPointer<HUDPanel> m_panel;
    QPointer<CaptureBar> m_bar;
    int m_timerSeconds = 0;
    bool m_picking = false;
};
