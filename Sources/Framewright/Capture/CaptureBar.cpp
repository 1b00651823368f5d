/*
 * Builds the strip of capture buttons and the controller that shows it, places it and turns clicks
 * into captures. The widget only reports clicks by signal. The controller makes panel and bar on
 * the first showing, and keeps the timer seconds and the flag for a window pick, which together
 * decide where a click goes. Most clicks close the bar before the capture is handed on; a window
 * pick leaves it up until the router calls back that the pick has ended.
 */
#include "Framewright/Capture/CaptureBar.h"

#include "Framewright/Capture/CaptureRouter.h"
#include "Framewright/Capture/CoachTips.h"
#include "Framewright/Capture/RunningCaptures.h"
#include "Framewright/Capture/WindowCaptureFlows.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Services/CaptureGate.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include "FramewrightCore/Settings/CaptureOptions.h"
#include "FramewrightCore/Settings/GeneralSettings.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

constexpr int barHeight = 52;
// Clear space round the glass on each side of the bar; place() adds it back, so the two must stay
// in step.
constexpr int transparentMargin = 10;
constexpr int bottomGap = 24;

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedSize(1, 22);
    return line;
}

QString timerTitle(int seconds)
{
    return seconds == 0 ? QStringLiteral("Off") : QStringLiteral("%1 s").arg(seconds);
}

} // namespace

CaptureBar::CaptureBar(const ShortcutStore &shortcuts, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("captureBar"));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    // Each button gets its parent from the layout it is added to. The tooltip reads the shortcuts
    // once, here, so a bar already made keeps the text it was built with. The order of the calls
    // below is the order on the strip.
    const auto addTool = [&](CaptureAction action) {
        auto *button = new HUDButton;
        button->setObjectName(CaptureActions::caseName(action));
        button->setIcon(SymbolIcons::icon(CaptureActions::symbol(action)));
        button->setToolTip(CaptureActions::helpTitle(action, shortcuts));
        button->setAccessibleName(CaptureActions::title(action));
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT toolClicked(action); });
        layout->addWidget(button);
        m_tools.append({ action, button });
    };
    addTool(CaptureAction::area);
    addTool(CaptureAction::window);
    addTool(CaptureAction::fullscreen);
    addTool(CaptureAction::scrolling);
    layout->addSpacing(4);
    layout->addWidget(separator());
    layout->addSpacing(4);
    addTool(CaptureAction::recording);
    layout->addSpacing(4);
    layout->addWidget(separator());
    layout->addSpacing(4);
    addTool(CaptureAction::ocr);
    addTool(CaptureAction::pin);

    m_timer = new HUDButton;
    m_timer->setObjectName(QStringLiteral("timer"));
    m_timer->setIcon(SymbolIcons::icon(QStringLiteral("timer")));
    m_timer->setToolTip(QStringLiteral("Self-timer for Area, Window and Full Screen. Click to change."));
    m_timer->setFocusPolicy(Qt::TabFocus);
    connect(m_timer, &QAbstractButton::clicked, this, &CaptureBar::timerClicked);
    layout->addWidget(m_timer);
    layout->addSpacing(4);
    layout->addWidget(separator());
    layout->addSpacing(4);

    m_options = new HUDButton(QStringLiteral("Options"));
    m_options->setObjectName(QStringLiteral("options"));
    m_options->setToolTip(QStringLiteral("Capture options"));
    m_options->setFocusPolicy(Qt::TabFocus);
    connect(m_options, &QAbstractButton::clicked, this, &CaptureBar::optionsClicked);
    layout->addWidget(m_options);

    m_close = new HUDButton;
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setIcon(SymbolIcons::icon(QStringLiteral("xmark")));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setFocusPolicy(Qt::TabFocus);
    connect(m_close, &QAbstractButton::clicked, this, &CaptureBar::closeClicked);
    layout->addWidget(m_close);
    row->setFixedHeight(barHeight);

    // Both layouts fix their widget to its size hint, so a wider timer label widens the glass and
    // then the whole bar.
    m_glass = new GlassFrame(GlassShape::capsule(), row);
    m_glass->layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(transparentMargin, transparentMargin, transparentMargin, transparentMargin);
    outer->addWidget(m_glass);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Gives the timer button its label and accessible name; it needs m_timer to be made already.
    setTimer(0);
}

void CaptureBar::setTimer(int seconds)
{
    m_timer->setText(timerTitle(seconds));
    m_timer->setAccessibleName(
        seconds == 0 ? QStringLiteral("Self-timer, off") : QStringLiteral("Self-timer, %1 seconds").arg(seconds));
    // This only asks for a new layout, which comes with a later event; cycleTimer() therefore
    // waits before it centres the bar again.
    m_timer->updateGeometry();
}

// An empty action equals no tool, so passing nullopt switches every tool button off.
void CaptureBar::setSelected(std::optional<CaptureAction> action)
{
    for (const auto &[tool, button] : std::as_const(m_tools))
        button->setOn(action == tool);
}

QRect CaptureBar::capsuleOnScreen() const
{
    const QRect plate = m_glass->plateRect();
    return QRect(m_glass->mapToGlobal(plate.topLeft()), plate.size());
}

HUDButton *CaptureBar::tool(CaptureAction action) const
{
    for (const auto &[tool, button] : m_tools) {
        if (tool == action)
            return button;
    }
    // An action with no button on the strip, such as allInOne, gives null.
    return nullptr;
}

CaptureBarController::CaptureBarController(Collaborators collaborators, CaptureRouter &router, QObject *parent)
    : QObject(parent), m_with(collaborators), m_router(router)
{
    // The picker's overlays come up after the pick starts; the bar goes back on top of them.
    connect(&m_router.window(), &WindowCaptureFlows::pickerShown, this, [this] {
        // The slot acts only on a pick started from the bar; for others the panel is left as it
        // is.
        if (m_picking && m_panel && m_panel->isVisible())
            m_panel->showInFront();
    });
}

CaptureBarController::~CaptureBarController()
{
    // The panel is made without a parent, so it is deleted here; the QPointer is null if it was
    // never made or has already gone.
    delete m_panel;
}

int CaptureBarController::nextTimer(int seconds)
{
    // An unknown value has index -1, raised to 0, and so moves on to 3. For 10 the index is 3, and
    // (3 + 1) % 4 wraps round to 0.
    const qsizetype index = std::max<qsizetype>(timerChoices.indexOf(seconds), 0);
    return timerChoices.at((index + 1) % timerChoices.size());
}

bool CaptureBarController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

void CaptureBarController::makePanel()
{
    m_bar = new CaptureBar(m_with.shortcuts);
    connect(m_bar, &CaptureBar::toolClicked, this, &CaptureBarController::run);
    connect(m_bar, &CaptureBar::timerClicked, this, &CaptureBarController::cycleTimer);
    connect(m_bar, &CaptureBar::optionsClicked, this, &CaptureBarController::showOptions);
    connect(m_bar, &CaptureBar::closeClicked, this, &CaptureBarController::close);
    m_panel = new HUDPanel(m_bar, HUDPanel::floating);
    m_panel->setObjectName(QStringLiteral("captureBarPanel"));
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Capture Bar"));
    m_panel->setAcceptsFocus(true);
    // onEscape is a plain callback, not a connection that ends with the controller, so it checks
    // that the controller is still there.
    const QPointer<CaptureBarController> self(this);
    m_panel->onEscape = [self] {
        if (self)
            self->close();
    };
}

void CaptureBarController::show()
{
    m_picking = false;
    // Read at each showing, so a timer changed in the preferences since the last one is taken up.
    m_timerSeconds = GeneralSettings(m_with.preferences.completeView()).captureBarTimer;
    if (!m_panel)
        makePanel();
    m_bar->setSelected(std::nullopt);
    m_bar->setTimer(m_timerSeconds);
    // A window pick raises the panel's level and close() does not lower it again, so it is reset
    // here.
    m_panel->setLevel(HUDPanel::floating);
    // Kept for both placements below, so that the bar stays on one display even if the pointer
    // moves on meanwhile.
    QScreen *screen = ScreenHelpers::pointerScreen();
    place(screen);
    m_panel->showAndFocus();
    // Under a compositor the glass makes room for its shadow only as it is first shown: the bar takes
    // that size now and is placed again before anything is drawn, so that it is not cut off on the
    // right and the tip that points at it finds the capsule where it stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Without a change of size the first placement still holds.
    if (m_panel->fittingSize() != m_panel->size())
        place(screen);
    // Every showing starts from the first tool, whatever had the focus last time.
    if (HUDButton *first = m_bar->tool(CaptureAction::area))
        first->setFocus(Qt::OtherFocusReason);
    // The tip's title names the All in One shortcut: without one there is nothing to tell.
    if (m_with.coachTips && m_with.shortcuts.shortcut(CaptureAction::allInOne))
        m_with.coachTips->showOnce(CoachTip::captureBar, QRectF(m_bar->capsuleOnScreen()));
    Q_EMIT shown();
}

void CaptureBarController::place(QScreen *screen)
{
    // With no screen under the pointer the panel keeps its last position.
    if (!m_panel || !screen)
        return;
    // The panel is fitted to its contents before its size is read, since the centring below
    // depends on the width.
    m_panel->refit();
    const QSize size = m_panel->fittingSize();
    m_panel->resize(size);
    const QRect visible = screen->availableGeometry();
    const int x = int(std::round(visible.x() + visible.width() / 2.0 - size.width() / 2.0));
    // The glass sits 24 points above the bottom of the free area; the panel's clear margin lies below it.
    const int y = visible.bottom() + 1 - bottomGap + transparentMargin - size.height();
    // For a free area from y 0, 1040 high, and a panel 72 high, y is 1039 + 1 - 24 + 10 - 72 =
    // 954. QRect::bottom() is the last row inside the area, hence the + 1.
    m_panel->move(x, y);
}

void CaptureBarController::close()
{
    // A pick started from the bar is cancelled with it. The null checks here and below let close()
    // be called before the bar was ever shown.
    if (m_picking && m_router.window().picker())
        m_router.window().picker()->finish(WindowPickerChoice::cancel());
    m_picking = false;
    if (m_with.coachTips)
        m_with.coachTips->dismiss(CoachTip::captureBar);
    if (m_bar)
        m_bar->setSelected(std::nullopt);
    if (m_panel)
        m_panel->hidePanel();
}

void CaptureBarController::run(CaptureAction action)
{
    // During a pick a second click on Window changes nothing, while any other tool cancels the
    // pick and goes on to its own action.
    if (m_picking) {
        if (action == CaptureAction::window)
            return;
        if (m_router.window().picker())
            m_router.window().picker()->finish(WindowPickerChoice::cancel());
    }
    // While another capture holds the gate, or a recording or scrolling capture runs, the click
    // starts nothing.
    if (m_with.gate.busy() || (m_with.running && m_with.running->anyRunning()))
        return;
    const int seconds = m_timerSeconds;
    // Only area, full screen and window heed the timer. With 3 s set, Full Screen becomes
    // captureFullScreen(3); with the timer off, it falls through to m_perform below.
    if (action == CaptureAction::area && seconds >= 1) {
        close();
        m_router.startTimerCapture(seconds);
        return;
    }
    if (action == CaptureAction::fullscreen && seconds >= 1) {
        close();
        m_router.captureFullScreen(seconds);
        return;
    }
    if (action == CaptureAction::window) {
        // Set before chooseWindow(), because the pickerShown slot tests it to bring the bar back
        // in front of the overlays.
        m_picking = true;
        m_bar->setSelected(CaptureAction::window);
        m_panel->setLevel(HUDPanel::screenSaver);
        const QPointer<CaptureBarController> self(this);
        m_router.chooseWindow(seconds, [self] {
            if (!self)
                return;
            // Cleared before close(), which would otherwise try to cancel the pick that has just
            // ended.
            self->m_picking = false;
            self->close();
        });
        return;
    }
    // What is left has no timer or ignores it. The bar closes even when no perform callback has
    // been set.
    close();
    if (m_perform)
        m_perform(action);
}

void CaptureBarController::cycleTimer()
{
    m_timerSeconds = nextTimer(m_timerSeconds);
    m_bar->setTimer(m_timerSeconds);
    m_with.preferences.set(timerKey, qint64(m_timerSeconds));
    // Once the label has its new width, the bar is centred again.
    const QPointer<CaptureBarController> self(this);
    // The controller is the timer's context, so the call is dropped if it is deleted first. The
    // panel's own screen is used, not the pointer's, so the bar does not jump to another display.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_panel && self->m_panel->isVisible())
            self->place(self->m_panel->screen());
    });
}

void CaptureBarController::showOptions()
{
    if (!m_panel)
        return;
    auto *menu = new QMenu(m_panel);
    menu->setObjectName(QStringLiteral("captureOptions"));
    // The menu is made anew for each opening and deletes itself on closing, so its check marks
    // show the preferences as they are now.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    PreferencesStore &preferences = m_with.preferences;
    const QVariantMap view = preferences.completeView();
    const GeneralSettings general(view);
    const AfterCaptureSettings after(CaptureKind::screenshot, view);
    const QList<std::tuple<QString, QString, bool>> options {
        { QStringLiteral("Show Cursor"), GeneralSettings::Key::captureCursor, general.captureCursor },
        { QStringLiteral("Play Sounds"), GeneralSettings::Key::sounds, general.sounds },
        { QStringLiteral("Show Quick Access"), AfterCaptureSettings::Key::quickAccess(CaptureKind::screenshot),
            after.quickAccess },
    };
    for (const auto &[title, key, on] : options) {
        // Writes the opposite of the value read when the menu opened: a cursor shown then is
        // stored as false. The capture refers to the store itself, not to the local name, so it
        // holds after this method returns.
        QAction *item = menu->addAction(title, menu, [&preferences, key = key, on] { preferences.set(key, !on); });
        item->setCheckable(true);
        item->setChecked(on);
    }
    menu->addSeparator();
    const QPointer<CaptureBarController> self(this);
    menu->addAction(QStringLiteral("Settings…"), menu, [self] {
        if (!self)
            return;
        self->close();
        Q_EMIT self->settingsWanted();
    });
    HUDButton *button = m_bar->optionsButton();
    const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
    const QSize size = menu->sizeHint();
    // Opens upwards with a gap of 6: a button top at 900 and a menu 120 high give y 774. popup()
    // returns at once, so the signal below goes out while the menu is open.
    menu->popup(QPoint(topLeft.x(), topLeft.y() - 6 - size.height()));
    Q_EMIT optionsShown(menu);
}
