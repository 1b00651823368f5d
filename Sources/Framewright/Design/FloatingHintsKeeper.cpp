#include "Framewright/Design/FloatingHintsKeeper.h"

#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int withdrawTimeoutMs = 250;

} // namespace

FloatingHintsKeeper::FloatingHintsKeeper(QWidget *widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

bool FloatingHintsKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // The widget's show event comes before its native window maps.
    if (watched == m_widget && event->type() == QEvent::Show) {
        QWindow *window = m_widget->windowHandle();
        if (window && !window->isVisible()) {
            const WId native = window->winId();
            if (native != m_mappedBefore) {
                // A native window's first map: no window manager has anything of it to tidy up, so
                // there is nothing to wait for or to ask for again.
                m_mappedBefore = native;
                FloatingWindowHints::applyBeforeFirstMap(window);
            } else {
                FloatingWindowHints::waitUntilWithdrawn(window, withdrawTimeoutMs);
                FloatingWindowHints::apply(window);
                m_awaitingExpose = true;
            }
            if (m_watchedWindow != window) {
                m_watchedWindow = window;
                window->installEventFilter(this);
            }
        }
    } else if (watched == m_watchedWindow && event->type() == QEvent::Expose && m_awaitingExpose
        && m_watchedWindow->isExposed()) {
        m_awaitingExpose = false;
        FloatingWindowHints::apply(m_watchedWindow);
    }
    return QObject::eventFilter(watched, event);
}
