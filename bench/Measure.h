#pragma once

// Running outside programs (and this program again) with their time and peak memory measured by
// the kernel, so that every row of a benchmark table is measured the same way; and the figures the
// tables share: medians, the machine's load, a running process's processor time.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Measure {

// Milliseconds of `repeats` runs of each operation, one run of each in turn, so that they all share
// the machine's moods (other programs, the disk's own caching) alike.
inline QList<QList<double>> millisecondsInTurn(const QList<std::function<void()>> &runs, int repeats)
{
    QList<QList<double>> times(runs.size());
    for (int i = 0; i < repeats; ++i) {
        for (qsizetype r = 0; r < runs.size(); ++r) {
            QElapsedTimer timer;
            timer.start();
            runs.at(r)();
            times[r] << double(timer.nsecsElapsed()) / 1e6;
        }
    }
    return times;
}

struct Run
{
    double wallSeconds = 0;
    double cpuSeconds = 0; // user + system of the child
    double peakMegabytes = 0; // largest resident set of the child
    bool ok = false;
};

// Kernel accounting of a child counts the memory its parent held when it forked. So every command
// runs under a fresh, small copy of the benchmark ("--measure"), which starts it, waits for it and
// prints what the kernel measured of it alone.
inline bool isMeasureRequest(int argc, char **argv)
{
    return argc > 2 && QByteArray(argv[1]) == "--measure";
}

// The "--measure" side: runs argv[2...] with output and errors thrown away and prints
// "<wall seconds> <cpu seconds> <peak kilobytes> <exit status>".
inline int measureChild(char **argv)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 1;
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %.6f %ld %d\n", wall, cpu, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 255);
    return 0;
}

// Runs the program with the arguments under a "--measure" copy of `self`.
inline Run run(const QString &self, const QStringList &command)
{
    Run result;
    QProcess process;
    process.start(self, QStringList { QStringLiteral("--measure") } + command);
    if (!process.waitForFinished(-1))
        return result;
    const QStringList fields = QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char(' '));
    if (fields.size() != 4)
        return result;
    result.wallSeconds = fields[0].toDouble();
    result.cpuSeconds = fields[1].toDouble();
    result.peakMegabytes = fields[2].toDouble() / 1024.0;
    result.ok = fields[3].trimmed() == QLatin1String("0");
    return result;
}

// `times` runs, fastest first.
inline std::vector<Run> runs(const QString &self, const QStringList &command, int times)
{
    std::vector<Run> result;
    for (int i = 0; i < times; ++i)
        result.push_back(run(self, command));
    std::sort(result.begin(), result.end(), [](const Run &a, const Run &b) { return a.wallSeconds < b.wallSeconds; });
    return result;
}

// The run with the median wall time of `times` runs.
inline Run median(const QString &self, const QStringList &command, int times)
{
    const std::vector<Run> all = runs(self, command, times);
    return all[all.size() / 2];
}

// The median of the figures; -1 when there are none, which a table shows as missing.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The machine's load average over the last minute; -1 when it cannot be read.
inline double loadAverage()
{
    double load[1] = { 0 };
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The user and system time of all the process's threads so far; -1 when it cannot be read.
inline double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The command name may hold spaces: the fields are counted from its closing parenthesis, the
    // state being the third field, utime the 14th and stime the 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

inline qint64 fileSize(const QString &path)
{
    return QFile(path).size();
}

// Where a program's memory goes: with FW_BENCH_SMAPS naming a folder, its memory map is kept there
// under `name` at each reading.
inline void keepMemoryMap(qint64 pid, const char *name)
{
    const QString folder = qEnvironmentVariable("FW_BENCH_SMAPS");
    if (folder.isEmpty())
        return;
    // Files under /proc tell no size, so QFile::copy would copy nothing.
    QFile map(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile copy(folder + QLatin1Char('/') + QLatin1String(name));
    if (map.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
        copy.write(map.readAll());
}

} // namespace Measure
