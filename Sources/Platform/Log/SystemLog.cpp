#include "Platform/Log/SystemLog.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace SystemLog {

namespace {

int priorityOf(Level level)
{
    switch (level) {
    case Level::info:
        return LOG_INFO;
    case Level::notice:
        return LOG_NOTICE;
    case Level::warning:
        return LOG_WARNING;
    case Level::error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

const char *nameOf(Level level)
{
    switch (level) {
    case Level::info:
        return "info";
    case Level::notice:
        return "notice";
    case Level::warning:
        return "warning";
    case Level::error:
        return "error";
    }
    return "info";
}

bool connects(const QByteArray &socketPath, int type)
{
    sockaddr_un address {};
    if (socketPath.isEmpty() || size_t(socketPath.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

bool loggerListens(const QByteArray &socketPath)
{
    // A socket file stays behind when its logger has stopped; only a connection tells.
    return connects(socketPath, SOCK_DGRAM) || connects(socketPath, SOCK_STREAM);
}

QByteArray echoLine(Level level, const QString &message)
{
    return "lumatrope[" + QByteArray::number(qint64(::getpid())) + "]: " + nameOf(level) + ": " + message.toUtf8()
        + '\n';
}

void writeTo(Level level, const QString &message, const QByteArray &socketPath, int echo)
{
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("lumatrope", LOG_PID, LOG_USER); });
    // The message is data, never a format string.
    ::syslog(priorityOf(level), "%s", message.toUtf8().constData());
    // Asked for every line, not once: a logger may start or stop while the program runs, and lines are few.
    if (echo >= 0 && !loggerListens(socketPath))
        writeAll(echo, echoLine(level, message));
}

void write(Level level, const QString &message)
{
    writeTo(level, message, QByteArrayLiteral("/dev/log"), STDERR_FILENO);
}

} // namespace SystemLog
