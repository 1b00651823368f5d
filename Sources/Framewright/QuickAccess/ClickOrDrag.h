#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <optional>

class QWidget;

// Tells a click on a widget from the start of a drag: a press that moves more than 3 points becomes a
// drag (reported once, and the press can no longer click); a press released inside the widget without
// such a movement is a click; one released outside does nothing. Only the left button counts; the
// widget's own mouse handling is replaced.
class ClickOrDrag : public QObject
{
    Q_OBJECT

public:
    static constexpr qreal threshold = 3;

    explicit ClickOrDrag(QWidget *target);

    // Without drags every movement is ignored and the widget is a plain push button.
    bool dragsEnabled() const { return m_dragsEnabled; }
    void setDragsEnabled(bool enabled) { m_dragsEnabled = enabled; }
    bool isPressed() const { return m_start.has_value(); }

    // Whether a movement from a press to a point starts a drag.
    static bool startsDrag(const QPointF &from, const QPointF &to);

Q_SIGNALS:
    void pressedChanged(bool pressed);
    void clicked();
    void dragStarted(const QPoint &globalPosition, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_target;
    std::optional<QPointF> m_start; // in window coordinates, while the press can still click
    bool m_dragsEnabled = true;
};
