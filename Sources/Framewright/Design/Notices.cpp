#include "Framewright/Design/Notices.h"

#include "Framewright/Design/DesktopNoticeSink.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/Design/NoticeDesktop.h"
#include "Framewright/Design/NoticeView.h"
#include "Framewright/Shell/ScreenHelpers.h"

#include <QAccessible>
#include <QCursor>
#include <QFileInfo>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace {

constexpr double transientSeconds = 4;
constexpr double hoverRecheckSeconds = 1;
constexpr int topGap = 12;
constexpr int waitingGap = 8;
constexpr int fadeInMs = 200;
constexpr int fadeOutMs = 250;
constexpr qreal cardCornerRadius = 18;

GlassFrame *frameOf(const HUDPanel *panel)
{
    return panel ? qobject_cast<GlassFrame *>(panel->rootView()) : nullptr;
}

bool containsHalfOpen(const QRect &rect, const QPoint &point)
{
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y()
        && point.y() < rect.y() + rect.height();
}

// The pointer as Qt sees it and the desktop's own motion setting.
class RealNoticeDesktop : public NoticeDesktop
{
public:
    QPoint pointerLocation() override { return QCursor::pos(); }
    bool reduceMotion() override { return Motion::reduceMotion(); }
};

} // namespace

Notices::Notices(QObject *parent) : Notices(nullptr, nullptr, parent)
{ }

Notices::Notices(NoticeClock *clock, NoticeDesktop *desktop, QObject *parent)
    : QObject(parent), m_clock(clock), m_desktop(desktop)
{
    if (!m_clock) {
        m_ownClock = std::make_unique<TimerNoticeClock>();
        m_clock = m_ownClock.get();
    }
    if (!m_desktop) {
        m_ownDesktop = std::make_unique<RealNoticeDesktop>();
        m_desktop = m_ownDesktop.get();
    }
}

Notices::~Notices()
{
    if (m_dismissTask)
        m_clock->cancel(m_dismissTask);
    delete m_panel.data();
    delete m_waitingPanel.data();
    for (const QPointer<HUDPanel> &panel : std::as_const(m_fading))
        delete panel.data();
}

void Notices::show(const QString &title, const QString &message, const QString &symbol,
    const std::optional<QString> &actionTitle, std::function<void()> action)
{
    const std::optional<QString> buttonTitle = action ? actionTitle : std::nullopt;
    present(title, message, false, symbol, buttonTitle, std::nullopt, std::move(action), {});
}

void Notices::showSaved(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString folderName = QFileInfo(info.absolutePath()).fileName();
    present(QLatin1String("Saved to ") + folderName, info.fileName(), true, QStringLiteral("square.and.arrow.down"),
        QStringLiteral("Show"), std::nullopt,
        [self = QPointer<Notices>(this), filePath] {
            if (self)
                Q_EMIT self->revealRequested(filePath);
        },
        {});
}

void Notices::showWaiting(const QString &title, const QString &message, const QString &symbol,
    const QString &actionTitle, const QString &laterTitle, std::function<void()> action, std::function<void()> later)
{
    present(title, message, false, symbol, actionTitle, laterTitle, std::move(action), std::move(later));
}

void Notices::showMissable(const QString &title, const QString &message, const QString &symbol,
    const std::optional<QString> &actionTitle, std::function<void()> action)
{
    const DesktopNoticeSink::Notice notice { title, message, symbol,
        action ? actionTitle.value_or(QString()) : QString(), action, QString(), {} };
    DesktopNoticeSink::postOr(
        m_desktopSink, notice, [self = QPointer<Notices>(this), title, message, symbol, actionTitle, action] {
            if (self)
                self->show(title, message, symbol, actionTitle, action);
        });
}

void Notices::showWaitingMissable(const QString &title, const QString &message, const QString &symbol,
    const QString &actionTitle, const QString &laterTitle, std::function<void()> action, std::function<void()> later)
{
    const DesktopNoticeSink::Notice notice { title, message, symbol, actionTitle, action, laterTitle, later };
    DesktopNoticeSink::postOr(m_desktopSink, notice,
        [self = QPointer<Notices>(this), title, message, symbol, actionTitle, laterTitle, action, later] {
            if (self)
                self->showWaiting(title, message, symbol, actionTitle, laterTitle, action, later);
        });
}

NoticeView *Notices::view(const HUDPanel *panel)
{
    GlassFrame *frame = frameOf(panel);
    return frame ? qobject_cast<NoticeView *>(frame->content()) : nullptr;
}

QRect Notices::cardFrame(const HUDPanel *panel)
{
    if (!panel)
        return {};
    const GlassFrame *frame = frameOf(panel);
    const QMargins margins = frame ? frame->shadowMargins() : QMargins();
    return panel->geometry().marginsRemoved(margins);
}

void Notices::moveCard(HUDPanel *panel, const QPoint &cardTopLeft)
{
    const GlassFrame *frame = frameOf(panel);
    const QMargins margins = frame ? frame->shadowMargins() : QMargins();
    panel->move(cardTopLeft - QPoint(margins.left(), margins.top()));
}

void Notices::present(const QString &title, const QString &message, bool isFileName, const QString &symbol,
    const std::optional<QString> &actionTitle, const std::optional<QString> &laterTitle, std::function<void()> action,
    std::function<void()> later)
{
    const bool waiting = laterTitle.has_value();

    // Clear the way: the notice of the same kind goes at once, without fading.
    if (waiting) {
        closeNow(m_waitingPanel);
        m_waitingPanel.clear();
    } else {
        if (m_dismissTask)
            m_clock->cancel(m_dismissTask);
        m_dismissTask = 0;
        closeNow(m_panel);
        m_panel.clear();
    }

    // The panel is created before its buttons' closures so that they can name it: a button acts on
    // its own notice only, never on one that replaced it.
    auto *panel = new HUDPanel(nullptr, HUDPanel::floating);
    QPointer<HUDPanel> self(panel);
    auto dismissOwn = [this, self, waiting] {
        HUDPanel *slot = waiting ? m_waitingPanel.data() : m_panel.data();
        if (self && slot == self)
            dismiss(self);
    };
    auto runAction = [action = std::move(action), dismissOwn] {
        if (action)
            action();
        dismissOwn();
    };
    auto runLater = [later = std::move(later), dismissOwn] {
        if (later)
            later();
        dismissOwn();
    };

    NoticeView::Content content { title, message, isFileName, symbol, actionTitle, laterTitle };
    auto *card = new NoticeView(content, runAction, runLater);
    panel->setRootView(new GlassFrame(GlassShape::roundedRect(cardCornerRadius), card));
    panel->setAccessibleName(title + QLatin1String(". ") + message);

    // Top centre of the usable area of the pointer's screen, 12 points below its top.
    const QSize cardSize = cardFrame(panel).size();
    QRect visible(0, 0, 1920, 1080);
    if (QScreen *screen = ScreenHelpers::screenAt(m_desktop->pointerLocation()))
        visible = screen->availableGeometry();
    const int x = int(std::round(visible.x() + visible.width() / 2.0 - cardSize.width() / 2.0));
    moveCard(panel, QPoint(x, visible.y() + topGap));

    if (waiting)
        m_waitingPanel = panel;
    else
        m_panel = panel;
    keepClearOfWaitingNotice();

    if (m_desktop->reduceMotion()) {
        panel->setWindowOpacity(1.0);
        panel->showOnTop();
    } else {
        panel->setWindowOpacity(0.0);
        panel->showOnTop();
        auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(fadeInMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    if (QAccessible::isActive()) {
        QAccessibleEvent announcement(panel, QAccessible::Alert);
        QAccessible::updateAccessibility(&announcement);
    }

    if (!waiting)
        scheduleDismiss(transientSeconds);
}

void Notices::scheduleDismiss(double seconds)
{
    QPointer<HUDPanel> shown = m_panel;
    m_dismissTask = m_clock->callAfter(seconds, [this, shown] {
        m_dismissTask = 0;
        if (!m_panel || m_panel != shown)
            return;
        // Held while the pointer rests on it; tested again every second.
        if (containsHalfOpen(cardFrame(m_panel), m_desktop->pointerLocation())) {
            scheduleDismiss(hoverRecheckSeconds);
            return;
        }
        dismiss(m_panel);
    });
}

void Notices::keepClearOfWaitingNotice()
{
    if (!m_panel || !m_waitingPanel)
        return;
    const QRect transient = cardFrame(m_panel);
    const QRect waitingCard = cardFrame(m_waitingPanel);
    if (!transient.intersects(waitingCard))
        return;
    const int x = int(std::round(waitingCard.x() + waitingCard.width() / 2.0 - transient.width() / 2.0));
    const int y = waitingCard.y() + waitingCard.height() + waitingGap;
    moveCard(m_panel, QPoint(x, y));
}

void Notices::dismiss(HUDPanel *panel)
{
    if (!panel)
        return;
    if (panel == m_panel) {
        m_panel.clear();
        if (m_dismissTask)
            m_clock->cancel(m_dismissTask);
        m_dismissTask = 0;
    }
    if (panel == m_waitingPanel)
        m_waitingPanel.clear();
    if (m_desktop->reduceMotion()) {
        closeNow(panel);
        return;
    }
    auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
    fade->setDuration(fadeOutMs);
    fade->setStartValue(panel->windowOpacity());
    fade->setEndValue(0.0);
    QPointer<HUDPanel> fading(panel);
    m_fading.removeAll(nullptr);
    m_fading.append(fading);
    connect(fade, &QAbstractAnimation::finished, this, [this, fading] { closeNow(fading); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void Notices::closeNow(HUDPanel *panel)
{
    if (!panel)
        return;
    panel->hide();
    panel->close();
    panel->deleteLater();
}
