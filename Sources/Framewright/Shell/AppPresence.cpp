#include "Framewright/Shell/AppPresence.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

AppPresence::AppPresence(QObject *parent) : QObject(parent)
{ }

AppPresence::~AppPresence()
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.value())
            it.value()->removeEventFilter(this);
    }
    for (const QMetaObject::Connection &connection : std::as_const(m_observers))
        disconnect(connection);
}

void AppPresence::track(QWidget *window)
{
    if (!window || m_windows.contains(window))
        return;
    m_windows.insert(window, QPointer<QWidget>(window));
    // Qt has no "will close" notification: a close is a Close event that the window accepted, which
    // the Hide that follows it within the same call shows. A window destroyed without closing counts
    // as closed too.
    window->installEventFilter(this);
    const QWidget *key = window;
    m_observers.insert(window, connect(window, &QObject::destroyed, this, [this, key] { untrack(key); }));
    if (m_policy != ActivationPolicy::regular)
        setPolicy(ActivationPolicy::regular);
}

bool AppPresence::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (window && m_windows.contains(window)) {
        if (event->type() == QEvent::Close) {
            m_closing.insert(window, true);
            // A close that the window refused leaves no Hide behind: forget the mark once the close
            // has run its course.
            const QWidget *key = window;
            QTimer::singleShot(0, this, [this, key] { m_closing.remove(key); });
        } else if (event->type() == QEvent::Hide && m_closing.value(window)) {
            untrack(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppPresence::untrack(const QWidget *window)
{
    const QPointer<QWidget> tracked = m_windows.take(window);
    m_closing.remove(window);
    if (tracked)
        tracked->removeEventFilter(this);
    if (m_observers.contains(window))
        disconnect(m_observers.take(window));
    if (!m_windows.isEmpty())
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_windows.isEmpty())
            setPolicy(ActivationPolicy::accessory);
    });
}

void AppPresence::setPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    Q_EMIT policyChanged(policy);
}
