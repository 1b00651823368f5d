/*
 * Filters the target's left-button events and turns them into pressed, clicked and drag signals.
 * The optional start point is the whole state: a press sets it, and a drag or a release clears it.
 */
#include "Framewright/QuickAccess/ClickOrDrag.h"

#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

ClickOrDrag::ClickOrDrag(QWidget *target) : QObject(target), m_target(target)
{
    if (target)
        target->installEventFilter(this);
}

bool ClickOrDrag::startsDrag(const QPointF &from, const QPointF &to)
{
    // The threshold itself is still a click: a move of (3, 0) starts no drag, one of (3, 1) is
    // about 3.16 long and does.
    return QLineF(from, to).length() > threshold;
}

bool ClickOrDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so without this case the second
    // of two quick clicks would be lost.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_start = mouse->scenePosition();
        Q_EMIT pressedChanged(true);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_start || !m_dragsEnabled || !startsDrag(*m_start, mouse->scenePosition()))
            return m_start.has_value();
        // Cleared before the signals, so slots see isPressed() as false and the later release
        // can't click.
        m_start.reset();
        Q_EMIT pressedChanged(false);
        Q_EMIT dragStarted(mouse->globalPosition().toPoint(), mouse->modifiers());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool click = m_start && m_target->rect().contains(mouse->position().toPoint());
        const bool wasPressed = m_start.has_value();
        m_start.reset();
        if (wasPressed)
            Q_EMIT pressedChanged(false);
        if (click)
            Q_EMIT clicked();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
