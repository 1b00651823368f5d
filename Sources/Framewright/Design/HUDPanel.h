#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QVBoxLayout;
class QWindow;

// The one floating panel of the program: every heads-up display (bars, card stacks, toasts,
// notices, countdowns, pills, outlines) is a HUDPanel hosting one root widget.
//
// A frameless tool window that never takes focus unless its owner asks for keyboard input
// (acceptsFocus), stays above ordinary windows, is on every workspace and out of taskbars and pagers,
// and draws nothing itself: the root widget draws its own shape. Where a compositor runs, the window
// is translucent; where none runs it is opaque (GlassFrame then shapes it to its plate).
//
// Every panel is in a registry from creation until it is destroyed; the registry holds it weakly.
// visibleWindowIDs() tells the capture code which X windows are ours and showing.
//
// GUI thread only.
class HUDPanel : public QWidget
{
    Q_OBJECT

public:
    // Stacking levels, kept as the order among our own panels (X11 has no window levels): a panel of a
    // higher level is raised above panels of lower levels whenever one is shown.
    enum Level : int { floating = 3, aboveFloating = 4, statusBar = 25, aboveStatusBar = 26, screenSaver = 1000 };

    // The root widget is reparented into the panel. The panel is not shown; the owner positions it
    // and shows it in front.
    HUDPanel(QWidget *rootView, int level);
    ~HUDPanel() override;

    static QSet<quint32> visibleWindowIDs();
    // Every panel created and not yet destroyed.
    static QList<HUDPanel *> livePanels();

    // Called whenever any panel is shown in front, so that the shareable-content list can refresh
    // itself and a capture that follows already knows the panel. The application sets it once.
    static void setShownInFrontHook(std::function<void()> hook);

    // While a grab is being readied, panels asked to show or to move wait until it is done: the
    // panels to hide for it were chosen where they stood when it began, and one that appeared, or
    // moved onto the area grabbed, after that would be caught in it. The hold lasts until the
    // returned token is dropped (GUI thread), or a few seconds at most.
    static std::shared_ptr<void> holdShowing();
    // Runs `work` now, or, during a grab's hold, once the hold has ended and while the context lives:
    // for windows of ours that are no panels and must not show in the grab either.
    static void afterHold(QObject *context, std::function<void()> work);

    bool acceptsFocus() const { return m_acceptsFocus; }
    void setAcceptsFocus(bool accepts);
    int level() const { return m_level; }
    // A new level takes effect at once for a panel on screen.
    void setLevel(int level);
    bool isTranslucent() const { return testAttribute(Qt::WA_TranslucentBackground); }

    // Run in place of the standard handling when Escape reaches the panel.
    std::function<void()> onEscape;
    // Offered every key press that reaches the panel; true consumes it.
    std::function<bool(QKeyEvent *)> onKeyDown;

    QWidget *rootView() const { return m_root; }
    // Replaces the hosted widget (the old one is deleted) and refits the panel.
    void setRootView(QWidget *rootView);
    // Resizes the panel to its root's fitting size keeping the bottom-left corner where it is, so a
    // panel that grows grows up and to the right.
    void refit();
    // The size the root widget asks for (a fixed width with its height for that width, when the
    // root has one).
    QSize fittingSize() const;

    // Shows the panel above others without taking focus.
    void showInFront();
    void showOnTop() { showInFront(); }
    // Shows it and, only when acceptsFocus is set, gives it the keyboard.
    void showAndFocus();
    void hidePanel();
    // Puts the panel at the frame, gliding there over the given time when it is above zero. During a
    // grab's hold the move waits for the hold's end; the last move asked meanwhile is the one made.
    void moveTo(const QRect &frame, int milliseconds = 0);

    // Hidden for a moment so that a screen grab leaves it out, then shown again. The owner's
    // showInFront and hidePanel meanwhile are kept for the end: the panel shows once the grab is done,
    // or stays hidden.
    void conceal();
    void reveal();
    bool isConcealed() const { return m_concealed; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyFlags();
    void noteShownInFront();
    static void restackByLevel();

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_root;
    int m_level = floating;
    bool m_acceptsFocus = false;
    quint64 m_shownSequence = 0;
    bool m_concealed = false;
    bool m_shownAfterReveal = false;
    struct Move
    {
        QRect frame;
        int milliseconds = 0;
    };
    std::optional<Move> m_heldMove;
};
