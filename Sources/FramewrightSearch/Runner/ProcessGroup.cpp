#include "FramewrightSearch/Runner/ProcessGroup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <csignal>

namespace ProcessGroup {

bool signal(pid_t group, int signalNumber)
{
    return group > 1 && ::killpg(group, signalNumber) == 0;
}

bool hasLiveMembers(pid_t group)
{
    if (group <= 1)
        return false;
    // kill(…, 0) also answers for zombies, which an init that does not reap may keep for ever; the
    // state in /proc tells them apart.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid pgrp …": the name may hold spaces and parentheses, so read from the last ')'.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        const char state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
        if (state == 'Z' || state == 'X')
            continue;
        if (fields.at(2).toLongLong() == group)
            return true;
    }
    return false;
}

} // namespace ProcessGroup
