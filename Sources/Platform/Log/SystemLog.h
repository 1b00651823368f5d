#pragma once

#include <QString>

// The few messages the program keeps go to syslog under the identifier "lumatrope"; there is no log file.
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

} // namespace SystemLog
