#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QWindow;

// Runs work once the tray icon is on screen. A tray that embeds windows (XEmbed) maps the icon's
// window only after this thread has answered its message, so a window opened at launch before then
// (the library, with its first paint) would keep the icon off the screen until it was done.
//
// Without a window of the icon's own (a tray that takes icons over D-Bus, or no tray) the work runs
// on the next turn of the event loop; a tray that does not embed the icon within `patience` does not
// hold the launch longer than that. Not at all when `context` is gone by then.
class TrayIconWait : public QObject
{
    Q_OBJECT

public:
    static void start(QObject *context, std::function<void()> work, std::chrono::milliseconds patience);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TrayIconWait(QObject *context, std::function<void()> work);
    // Once, on the next turn of the event loop: the icon paints on the turn that exposes it.
    void finishSoon();

    std::function<void()> m_work;
    bool m_finishing = false;
};
