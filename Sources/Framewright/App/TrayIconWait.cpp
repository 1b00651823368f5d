#include "Framewright/App/TrayIconWait.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace {

// Qt draws the icon in a widget of its own when the tray embeds windows, and names that widget's
// window after its class.
QWindow *trayIconWindow()
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->objectName() == QLatin1String("QSystemTrayIconSysWindow"))
            return window;
    }
    return nullptr;
}

} // namespace

// A child of the context: gone with it, and the work with it.
TrayIconWait::TrayIconWait(QObject *context, std::function<void()> work) : QObject(context), m_work(std::move(work))
{ }

void TrayIconWait::start(QObject *context, std::function<void()> work, std::chrono::milliseconds patience)
{
    auto *wait = new TrayIconWait(context, std::move(work));
    QWindow *icon = trayIconWindow();
    if (!icon || icon->isExposed()) {
        wait->finishSoon();
        return;
    }
    icon->installEventFilter(wait);
    QTimer::singleShot(patience, wait, &TrayIconWait::finishSoon);
}

bool TrayIconWait::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
        finishSoon();
    return false;
}

void TrayIconWait::finishSoon()
{
    if (m_finishing)
        return;
    m_finishing = true;
    // Deleted after, which takes its event filter off the icon's window.
    QTimer::singleShot(0, this, [this] {
        m_work();
        deleteLater();
    });
}
