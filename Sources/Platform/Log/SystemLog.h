#pragma once

#include <QByteArray>
#include <QString>

// The few messages the program keeps go to syslog under the identifier "lumatrope"; there is no log file.
// Where nothing listens on the system logger's socket (a container, a minimal desktop without a syslog
// daemon) the same lines go to stderr as well, so that a user can still see them.
namespace SystemLog {

enum class Level { info, notice, warning, error };

void write(Level level, const QString &message);
inline void info(const QString &message)
{
    write(Level::info, message);
}
inline void warning(const QString &message)
{
    write(Level::warning, message);
}
inline void error(const QString &message)
{
    write(Level::error, message);
}

// Whether a system logger accepts a connection on the socket (the datagram socket /dev/log, or a
// stream socket where a logger offers one).
bool loggerListens(const QByteArray &socketPath = QByteArrayLiteral("/dev/log"));

// The line as stderr shows it: "lumatrope[pid]: warning: message" and a newline.
QByteArray echoLine(Level level, const QString &message);

// Writes the line to syslog and, when nothing listens on `socketPath`, to the file descriptor `echo`.
// write() is this with /dev/log and stderr.
void writeTo(Level level, const QString &message, const QByteArray &socketPath, int echo);

} // namespace SystemLog
