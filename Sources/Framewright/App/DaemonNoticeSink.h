#pragma once

#include "Framewright/Design/DesktopNoticeSink.h"

class DesktopNotifications;

// The desktop's notification daemon as the place for notices a user may miss: the notice's title and
// message with the program's icon, its buttons as the daemon's actions (a click on the notification
// itself counts as its first button).
class DaemonNoticeSink : public DesktopNoticeSink
{
public:
    explicit DaemonNoticeSink(DesktopNotifications &daemon) : m_daemon(daemon) { }

    bool available() const override;
    void post(const Notice &notice, std::function<void()> notTaken) override;

private:
    DesktopNotifications &m_daemon;
};
