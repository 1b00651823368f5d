#include "Framewright/Design/HUDPanel.h"

#include "Framewright/Design/FloatingHintsKeeper.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Platform/X11/Windows/WindowStateNotices.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// How long a panel shown again right after it was hidden waits for the window manager to let go
// of it first; window managers answer within a few milliseconds.

// The registry of live panels: weak entries, keyed by identity.
QHash<const HUDPanel *, QPointer<HUDPanel>> &live()
{
    static QHash<const HUDPanel *, QPointer<HUDPanel>> registry;
    return registry;
}

struct ShowingHold
{
    int count = 0;
    QList<QPointer<HUDPanel>> held;
    QList<QPointer<HUDPanel>> moved;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

ShowingHold &showingHold()
{
    static ShowingHold hold;
    return hold;
}

// A grab that never finishes must not keep the program's panels away for good.
constexpr int maximumHoldMilliseconds = 3000;

std::function<void()> &shownInFrontHook()
{
    static std::function<void()> hook;
    return hook;
}

bool isPanelWindow(quint32 window)
{
    return std::any_of(live().cbegin(), live().cend(),
        [window](const QPointer<HUDPanel> &panel) { return panel && panel->internalWinId() == WId(window); });
}

// Panels never take a window state of their own, and they map in numbers (an outline is four of
// them) at moments when the X server is busy: Qt need not read their state back each time the
// window manager sets it.
void quietPanelStateNotices()
{
    static QPointer<WindowStateNotices> notices;
    if (!notices && QCoreApplication::instance())
        notices = new WindowStateNotices(isPanelWindow, QCoreApplication::instance());
}

quint64 nextShownSequence()
{
    static quint64 sequence = 0;
    return ++sequence;
}

} // namespace

HUDPanel::HUDPanel(QWidget *rootView, int level) : QWidget(nullptr), m_level(level)
{
    // Translucency is chosen once, before the native window exists: X11 picks the window's visual
    // at creation.
    if (FloatingWindowHints::compositorRunning())
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    new FloatingHintsKeeper(this);
    applyFlags();
    setAutoFillBackground(!isTranslucent());

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);

    live().insert(this, QPointer<HUDPanel>(this));
    quietPanelStateNotices();
    if (rootView) {
        m_root = rootView;
        m_layout->addWidget(rootView);
        refit();
    }
}

HUDPanel::~HUDPanel()
{
    live().remove(this);
}

QSet<quint32> HUDPanel::visibleWindowIDs()
{
    QSet<quint32> ids;
    for (const QPointer<HUDPanel> &panel : std::as_const(live())) {
        if (panel && panel->isVisible() && panel->windowHandle())
            ids.insert(quint32(panel->winId()));
    }
    return ids;
}

QList<HUDPanel *> HUDPanel::livePanels()
{
    QList<HUDPanel *> panels;
    for (const QPointer<HUDPanel> &panel : std::as_const(live())) {
        if (panel)
            panels.append(panel);
    }
    return panels;
}

void HUDPanel::setShownInFrontHook(std::function<void()> hook)
{
    shownInFrontHook() = std::move(hook);
}

void HUDPanel::setAcceptsFocus(bool accepts)
{
    if (accepts == m_acceptsFocus)
        return;
    m_acceptsFocus = accepts;
    const bool wasVisible = isVisible();
    applyFlags();
    if (wasVisible)
        show(); // changing window flags hides a top-level widget
}

void HUDPanel::applyFlags()
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
    if (!m_acceptsFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
}

void HUDPanel::setRootView(QWidget *rootView)
{
    if (rootView == m_root)
        return;
    if (m_root) {
        m_layout->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = rootView;
    if (rootView)
        m_layout->addWidget(rootView);
    refit();
}

QSize HUDPanel::fittingSize() const
{
    if (!m_root)
        return QSize(0, 0);
    // The layouts of nested widgets keep the heights they worked out for their old content until
    // their pending layout requests run: a label given more lines just now would be measured short.
    for (QLayout *nested : m_root->findChildren<QLayout *>())
        nested->invalidate();
    if (QLayout *rootLayout = m_root->layout())
        rootLayout->activate();
    QSize size = m_root->sizeHint().expandedTo(m_root->minimumSize()).boundedTo(m_root->maximumSize());
    if (m_root->minimumWidth() == m_root->maximumWidth())
        size.setWidth(m_root->minimumWidth());
    if (m_root->hasHeightForWidth()) {
        const int height = m_root->heightForWidth(size.width());
        if (height >= 0)
            size.setHeight(qBound(m_root->minimumHeight(), height, m_root->maximumHeight()));
    }
    return size.expandedTo(QSize(1, 1));
}

void HUDPanel::refit()
{
    const QSize size = fittingSize();
    // Qt's y grows downwards: keeping the bottom edge means moving the top by the change in height.
    const QRect old = geometry();
    const int bottom = old.y() + old.height();
    setGeometry(QRect(QPoint(old.x(), bottom - size.height()), size));
    m_layout->activate(); // the root takes its new size now, not at the next layout pass
    update();
}

void HUDPanel::setLevel(int level)
{
    m_level = level;
    if (isVisible())
        restackByLevel();
}

std::shared_ptr<void> HUDPanel::holdShowing()
{
    ++showingHold().count;
    auto released = std::make_shared<bool>(false);
    auto release = [released] {
        if (std::exchange(*released, true))
            return;
        ShowingHold &hold = showingHold();
        if (--hold.count > 0)
            return;
        // Moves first, so that a panel held from showing shows where its owner wants it now.
        const QList<QPointer<HUDPanel>> moved = std::exchange(hold.moved, {});
        for (const QPointer<HUDPanel> &panel : moved) {
            if (panel) {
                if (const std::optional<Move> move = std::exchange(panel->m_heldMove, std::nullopt))
                    panel->moveTo(move->frame, move->milliseconds);
            }
        }
        const QList<QPointer<HUDPanel>> held = std::exchange(hold.held, {});
        for (const QPointer<HUDPanel> &panel : held) {
            if (panel)
                panel->reveal();
        }
        for (const auto &[context, work] : std::exchange(hold.waiting, {})) {
            if (context)
                work();
        }
    };
    QTimer::singleShot(maximumHoldMilliseconds, QCoreApplication::instance(), release);
    return std::shared_ptr<void>(nullptr, [release](void *) {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, release, Qt::QueuedConnection);
    });
}

void HUDPanel::afterHold(QObject *context, std::function<void()> work)
{
    if (showingHold().count > 0) {
        showingHold().waiting.append({ QPointer<QObject>(context), std::move(work) });
        return;
    }
    work();
}

void HUDPanel::moveTo(const QRect &frame, int milliseconds)
{
    if (showingHold().count > 0) {
        if (!m_heldMove)
            showingHold().moved.append(this);
        m_heldMove = Move { frame, milliseconds };
        return;
    }
    if (milliseconds <= 0) {
        setGeometry(frame);
        return;
    }
    auto *move = new QPropertyAnimation(this, "geometry", this);
    move->setDuration(milliseconds);
    move->setEasingCurve(QEasingCurve::InOutQuad);
    move->setEndValue(frame);
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void HUDPanel::showInFront()
{
    if (m_concealed) {
        m_shownAfterReveal = true;
        return;
    }
    if (!isVisible() && showingHold().count > 0) {
        m_concealed = true;
        m_shownAfterReveal = true;
        showingHold().held.append(this);
        return;
    }
    if (isVisible())
        raise();
    else
        show();
    noteShownInFront();
}

void HUDPanel::hidePanel()
{
    if (m_concealed) {
        m_shownAfterReveal = false;
        return;
    }
    hide();
}

void HUDPanel::conceal()
{
    if (m_concealed || !isVisible())
        return;
    m_concealed = true;
    m_shownAfterReveal = true;
    hide();
}

void HUDPanel::reveal()
{
    if (!m_concealed)
        return;
    m_concealed = false;
    if (m_shownAfterReveal)
        showInFront();
}

void HUDPanel::showAndFocus()
{
    showInFront();
    if (m_acceptsFocus) {
        activateWindow();
        if (QWindow *window = windowHandle())
            window->requestActivate();
    }
}

void HUDPanel::noteShownInFront()
{
    m_shownSequence = nextShownSequence();
    restackByLevel();
    if (shownInFrontHook())
        shownInFrontHook()();
}

void HUDPanel::restackByLevel()
{
    QList<HUDPanel *> panels;
    for (HUDPanel *panel : livePanels()) {
        if (panel->isVisible())
            panels.append(panel);
    }
    std::stable_sort(panels.begin(), panels.end(), [](const HUDPanel *a, const HUDPanel *b) {
        return a->m_level != b->m_level ? a->m_level < b->m_level : a->m_shownSequence < b->m_shownSequence;
    });
    for (HUDPanel *panel : std::as_const(panels))
        panel->raise();
}

void HUDPanel::keyPressEvent(QKeyEvent *event)
{
    if (onKeyDown && onKeyDown(event)) {
        event->accept();
        return;
    }
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    const bool controlPeriod = event->key() == Qt::Key_Period && event->modifiers() == Qt::ControlModifier;
    if ((escape || controlPeriod) && onEscape) {
        event->accept();
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}
