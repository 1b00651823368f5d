/*
 * Follows the target's enter, leave and hide events and keeps one flag, so hoverChanged is sent
 * only when the state changes. A leave that the real pointer position contradicts starts a timer,
 * which asks again until the pointer is outside or another event settles it.
 */
#include "Framewright/QuickAccess/HoverTracker.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QWidget>

HoverTracker::HoverTracker(QWidget *target) : QObject(target), m_target(target), m_poll(new QTimer(this))
{
    m_poll->setInterval(pollMilliseconds);
    connect(m_poll, &QTimer::timeout, this, [this] {
        if (pointerOutside())
            leave();
    });
    if (target) {
        target->setAttribute(Qt::WA_Hover);
        target->installEventFilter(this);
    }
}

bool HoverTracker::isPolling() const
{
    return m_poll->isActive();
}

bool HoverTracker::pointerOutside() const
{
    // A target that is gone or not visible counts as outside, so polling ends.
    if (!m_target || !m_target->isVisible() || !m_target->window() || !m_target->window()->isVisible())
        return true;
    // The pointer is read directly, not from the event stream, which may be behind.
    return !m_target->rect().contains(m_target->mapFromGlobal(QCursor::pos()));
}

void HoverTracker::leave()
{
    stopPolling();
    if (!m_inside)
        return;
    m_inside = false;
    Q_EMIT hoverChanged(false);
}

void HoverTracker::stopPolling()
{
    m_poll->stop();
}

bool HoverTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        stopPolling();
        // After a doubtful leave the flag is still set, so the pointer's return stops the polling
        // without a second report.
        if (!m_inside) {
            m_inside = true;
            Q_EMIT hoverChanged(true);
        }
        break;
    case QEvent::Leave:
        if (pointerOutside())
            leave();
        else if (!m_poll->isActive())
            m_poll->start();
        break;
    case QEvent::Hide:
        // Out of its window: nothing further is reported.
        stopPolling();
        // Cleared without a signal, so the next enter after the widget is shown reports true
        // again.
        m_inside = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
