#include "Platform/Log/SystemLog.h"

#include <mutex>
#include <syslog.h>

namespace SystemLog {

void write(Level level, const QString &message)
{
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("lumatrope", LOG_PID, LOG_USER); });
    int priority = LOG_INFO;
    switch (level) {
    case Level::info:
        priority = LOG_INFO;
        break;
    case Level::notice:
        priority = LOG_NOTICE;
        break;
    case Level::warning:
        priority = LOG_WARNING;
        break;
    case Level::error:
        priority = LOG_ERR;
        break;
    }
    // The message is data, never a format string.
    ::syslog(priority, "%s", message.toUtf8().constData());
}

} // namespace SystemLog
