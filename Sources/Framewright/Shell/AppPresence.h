#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

// The two presences of the application: accessory (a status-area icon only) and regular (a place
// among the desktop's applications while one of its ordinary windows is open).
enum class ActivationPolicy { accessory, regular };

// Keeps the application regular while any of its ordinary windows is open. Every controller of an
// ordinary window (editor, library, media viewer, permission, settings, setup, full text, update,
// What's New) hands its window to track() when it creates or shows it; floating panels, overlays and
// menus are never tracked. The switch back to accessory happens one event-loop turn after the last
// tracked window closed, and not at all when another window was tracked in between, so closing one
// window and opening the next never flickers.
//
// X11 has no per-application presence to switch: the policy is a seam that the application (and
// tests) observe through policyChanged().
//
// GUI thread only. The owner creates one.
class AppPresence : public QObject
{
    Q_OBJECT

public:
    explicit AppPresence(QObject *parent = nullptr);
    ~AppPresence() override;

    // Tracks a window until it closes (or is destroyed). A window already tracked is left alone.
    void track(QWidget *window);

    ActivationPolicy policy() const { return m_policy; }
    int trackedCount() const { return int(m_windows.size()); }

Q_SIGNALS:
    void policyChanged(ActivationPolicy policy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void untrack(const QWidget *window);
    void setPolicy(ActivationPolicy policy);

    QHash<const QWidget *, QPointer<QWidget>> m_windows;
    QHash<const QWidget *, QMetaObject::Connection> m_observers;
    QHash<const QWidget *, bool> m_closing;
    ActivationPolicy m_policy = ActivationPolicy::accessory;
};
