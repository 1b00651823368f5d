/*
 * Owns the panel that holds the cards, and shows it, moves it between screens, slides it past the
 * edge and takes it down when the cards are gone. m_displayID remembers the screen it belongs to,
 * and frame() works out its place there. A panel that was hidden is replaced by a new one from
 * m_make, so delayed callbacks must check that their panel is still the current one.
 */
#include "Framewright/QuickAccess/StackPanel.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/QuickAccess/QuickAccessModel.h"
#include "Framewright/QuickAccess/QuickAccessPlacement.h"
#include "Framewright/Shell/ScreenHelpers.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

constexpr double removalSeconds = 0.3;

} // namespace

StackPanel::StackPanel(QuickAccessModel &model, NoticeClock &clock, std::function<HUDPanel *()> make)
    : m_model(model), m_clock(clock), m_make(std::move(make))
{ }

StackPanel::~StackPanel()
{
    if (m_removal)
        m_clock.cancel(m_removal);
    delete m_panel;
}

bool StackPanel::isOutOfSight() const
{
    // False without a panel: then there is no stack to bring back.
    return m_panel && (m_hidden || !m_panel->isVisible());
}

QRectF StackPanel::frame(const QScreen *screen) const
{
    const QuickAccessLayout &l = m_model.layout();
    const QRectF card = QuickAccessPlacement::frontCard(l, screen, m_model.edge());
    // Room for the full fan whatever the number of cards. With cards 100 high, a gap of 10, a
    // margin of 20 and 3 cards at most, this is 110 * 2 + 100 + 40 = 360; a front card ending at y
    // 1000 then gives a panel from 660 to 1020.
    const double height = (l.height + l.fanGap) * (l.maxCards - 1) + l.height + 2 * l.margin;
    // Qt's y grows downwards: the panel ends the margin below the front card's bottom edge.
    return QRectF(card.left() - l.margin, card.bottom() + l.margin - height, l.width + 2 * l.margin, height);
}

QScreen *StackPanel::screen() const
{
    if (!m_displayID)
        return nullptr;
    return ScreenHelpers::screenForDisplayID(*m_displayID);
}

void StackPanel::showOn(QScreen *screen)
{
    // Without this, the timer of an emptied stack could take down the panel being shown.
    if (m_removal) {
        m_clock.cancel(m_removal);
        m_removal = 0;
    }
    // A stack slid out of sight comes back whole with the new card. One hidden only while a grab
    // runs (the next capture's) keeps its window and shows with the new card once the grab is done.
    if (!m_panel || m_hidden || (!m_panel->isVisible() && !m_panel->isConcealed()))
        replace();
    m_hidden = false;
    if (screen) {
        m_panel->setGeometry(frame(screen).toAlignedRect());
        m_displayID = ScreenHelpers::displayID(screen);
    }
    m_panel->showOnTop();
}

void StackPanel::relayout()
{
    // A hidden stack is left alone; toggleHidden and showOn compute its frame afresh when it
    // returns.
    if (QScreen *screen = this->screen(); screen && m_panel && !m_hidden) {
        m_panel->setGeometry(frame(screen).toAlignedRect());
        if (QWidget *root = m_panel->rootView())
            root->resize(m_panel->size());
    }
}

void StackPanel::replace()
{
    HUDPanel *panel = m_make();
    if (m_panel) {
        // The new panel starts where the old one stood, which matters when showOn gets no screen
        // and sets no geometry itself.
        panel->setGeometry(m_panel->geometry());
        m_panel->hidePanel();
        m_panel->deleteLater();
    }
    m_panel = panel;
}

void StackPanel::followPointer(bool follow)
{
    if (follow) {
        if (!m_pointerWatch) {
            m_pointerWatch = new QTimer(this);
            m_pointerWatch->setInterval(500);
            connect(m_pointerWatch, &QTimer::timeout, this, &StackPanel::moveToPointer);
            m_pointerWatch->start();
        }
    } else if (m_pointerWatch) {
        delete m_pointerWatch;
    }
}

void StackPanel::moveToPointer()
{
    QScreen *target = ScreenHelpers::pointerScreen();
    // The stack stays put while it is hovered, so it does not slide away from under the pointer.
    if (!target || !m_panel || m_model.cards().isEmpty() || m_model.hovering() || m_hidden)
        return;
    const quint32 id = ScreenHelpers::displayID(target);
    if (m_displayID == id)
        return;
    // Stored before the move ends, so that the next tick does not start it again and relayout()
    // already uses the new screen.
    m_displayID = id;
    m_panel->moveTo(frame(target).toAlignedRect(), Motion::reduceMotion() ? 0 : 300);
}

void StackPanel::removeSoon()
{
    followPointer(false);
    if (m_removal)
        m_clock.cancel(m_removal);
    QPointer<StackPanel> self(this);
    m_removal = m_clock.callAfter(removalSeconds, [self] {
        if (!self)
            return;
        self->m_removal = 0;
        // Cards may have arrived during the wait; the panel then stays.
        if (!self->m_model.cards().isEmpty() || !self->m_panel)
            return;
        self->m_panel->hidePanel();
        self->m_panel->deleteLater();
        self->m_panel = nullptr;
        self->m_hidden = false;
    });
}

void StackPanel::toggleHidden(std::function<void(bool hiding)> starting, std::function<void()> cameBack)
{
    if (!m_panel || m_model.cards().isEmpty())
        return;
    QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect shown = frame(screen).toAlignedRect();
    // One panel width past the edge: a panel 240 wide at x 0 on the left edge goes to x -240.
    const QRect hidden = shown.translated(m_model.edge() == QuickAccessEdge::left ? -shown.width() : shown.width(), 0);
    const bool visible = !m_hidden && m_panel->isVisible();
    starting(visible);
    if (!visible)
        replace();
    // Set as the slide starts, not when it ends, so a second toggle during a slide out brings the
    // stack back.
    m_hidden = visible;
    if (!visible) {
        m_panel->setGeometry(hidden);
        m_panel->showOnTop();
    }
    QPointer<StackPanel> self(this);
    QPointer<HUDPanel> panel = m_panel;
    const auto done = [self, panel, visible, cameBack = std::move(cameBack)] {
        // The panel may have been replaced during the slide; a stale slide must neither hide its
        // successor nor report that it came back.
        if (!self || !panel || panel != self->m_panel)
            return;
        if (visible) {
            panel->hidePanel();
            return;
        }
        cameBack();
    };
    if (Motion::reduceMotion()) {
        m_panel->setGeometry(visible ? hidden : shown);
        done();
        return;
    }
    // The slide is a child of the panel and goes with it when the panel is replaced. It has no
    // start value, so it begins from the panel's current geometry.
    auto *slide = new QPropertyAnimation(m_panel, "geometry", m_panel);
    slide->setDuration(250);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setEndValue(visible ? hidden : shown);
    connect(slide, &QPropertyAnimation::finished, this, done);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
