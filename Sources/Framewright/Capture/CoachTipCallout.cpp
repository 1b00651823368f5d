#include "Framewright/Capture/CoachTipCallout.h"

#include "Framewright/Capture/CoachTipView.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/NoticeClock.h"
#include "FramewrightCore/Layout/CoachTipLayout.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Screens/GlobalCoordinates.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

CoachTipCallout::CoachTipCallout(CoachTip tip, const QRectF &target, const QString &title, NoticeClock &clock,
    CapturePlatform &platform, QObject *parent)
    : QObject(parent), m_tip(tip), m_clock(clock)
{
    m_view = new CoachTipView(title, CoachTipSettings::message(tip), CoachTipLayout::initialNotch, true);
    connect(m_view, &CoachTipView::gotItClicked, this, [this] { Q_EMIT dismissRequested(m_tip); });
    // One level above the capture bar it may point at; it never takes the keyboard from it.
    m_panel = new HUDPanel(m_view, HUDPanel::aboveFloating);
    m_panel->setObjectName(QStringLiteral("coachTipPanel"));
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Coach Tip"));
    place(target);
    m_panel->showOnTop();

    // Raw presses reach the watch from every window, ours included, so one watch serves presses in
    // other programs and in our own other windows alike; presses on the callout itself are its own.
    m_presses = platform.watchInput(this);
    connect(m_presses, &InputWatch::buttonPressed, this, &CoachTipCallout::pressed);
    m_presses->start(InputWatch::Events::buttons);

    const QPointer<CoachTipCallout> self(this);
    m_timeout = m_clock.callAfter(timeoutSeconds, [self] {
        if (!self)
            return;
        self->m_timeout = 0;
        Q_EMIT self->dismissRequested(self->m_tip);
    });
}

CoachTipCallout::~CoachTipCallout()
{
    close();
    delete m_panel;
}

HUDPanel *CoachTipCallout::panel() const
{
    return m_panel;
}

CoachTipView *CoachTipCallout::view() const
{
    return m_view;
}

void CoachTipCallout::place(const QRectF &target)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRectF primaryFrame = primary ? QRectF(primary->geometry()) : QRectF();
    QList<CoachTipLayout::Screen> screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (const QScreen *screen : all) {
        screens.append({ GlobalCoordinates::toModel(QRectF(screen->geometry()), primaryFrame),
            GlobalCoordinates::toModel(QRectF(screen->availableGeometry()), primaryFrame) });
    }
    std::optional<QRectF> main;
    if (primary)
        main = GlobalCoordinates::toModel(QRectF(primary->availableGeometry()), primaryFrame);
    const QRectF modelTarget = GlobalCoordinates::toModel(target, primaryFrame);
    const QRectF bounds = CoachTipLayout::bounds(modelTarget, screens, main);

    m_panel->refit();
    const QSize size = m_panel->fittingSize();
    const CoachTipLayout::Placement placement = CoachTipLayout::place(modelTarget, bounds, size.height());
    m_view->setPointer(placement.notchX, placement.pointsDown);
    m_panel->refit();
    const QSize placed = m_panel->fittingSize();
    m_panel->resize(placed);
    const QRectF frame = GlobalCoordinates::fromModel(QRectF(placement.panelOrigin, QSizeF(placed)), primaryFrame);
    m_panel->move(int(std::round(frame.x())), int(std::round(frame.y())));
}

bool CoachTipCallout::pointerOverPanel() const
{
    if (!m_panel || !m_panel->isVisible())
        return false;
    const QPoint local = m_panel->mapFromGlobal(QCursor::pos());
    if (!m_panel->rect().contains(local))
        return false;
    // A shaped window lets presses beside its card through to what lies below.
    const QRegion mask = m_panel->mask();
    return mask.isEmpty() || mask.contains(local);
}

void CoachTipCallout::pressed()
{
    if (!pointerOverPanel())
        Q_EMIT dismissRequested(m_tip);
}

void CoachTipCallout::close()
{
    if (m_timeout) {
        m_clock.cancel(m_timeout);
        m_timeout = 0;
    }
    if (m_presses)
        m_presses->stop();
    if (m_panel)
        m_panel->hidePanel();
}
