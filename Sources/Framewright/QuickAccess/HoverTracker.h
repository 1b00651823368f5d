#pragma once

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Reports the pointer entering and leaving a widget, robust against leave events that come while
// the pointer is still over it (a tooltip, a panel or a moving layout over the widget): such a leave
// is checked against the pointer every 0.15 s until the pointer is really outside. An entry is
// reported at once; a widget hidden while tracked reports nothing further.
class HoverTracker : public QObject
{
    Q_OBJECT

public:
    static constexpr int pollMilliseconds = 150;

    explicit HoverTracker(QWidget *target);

    bool isPolling() const;

Q_SIGNALS:
    void hoverChanged(bool inside);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pointerOutside() const;
    void leave();
    void stopPolling();

    QPointer<QWidget> m_target;
    QTimer *m_poll = nullptr;
    bool m_inside = false;
};
