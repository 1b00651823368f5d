#include "Support/ProgramDriver.h"

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QFile>

#include <algorithm>
#include <ctime>

namespace ProgramDriver {

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

QImage clipboardImage()
{
    return QImage::fromData(output(QStringLiteral("xclip"),
                                { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                    QStringLiteral("image/png"), QStringLiteral("-o") }),
        "PNG");
}

QStringList visibleWindows(qint64 pid)
{
    QStringList windows;
    const QList<QByteArray> lines = output(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid) })
                                        .split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            windows.append(QString::fromLatin1(line.trimmed()));
    }
    return windows;
}

QString visibleWindowNamed(qint64 pid, const QString &title)
{
    const QStringList windows = visibleWindows(pid);
    for (const QString &window : windows) {
        const QString name
            = QString::fromUtf8(output(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), window }))
                  .trimmed();
        if (name == title)
            return window;
    }
    return {};
}

qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QList<LibraryItem> records(const QString &libraryRoot)
{
    const LibraryResult<QList<LibraryItem>> items = LibraryHistoryStore(libraryRoot).load();
    return items ? items.value() : QList<LibraryItem>();
}

QList<Stall> stalls(const QString &probeFile)
{
    QList<Stall> found;
    QFile file(probeFile);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            found.append({ parts[0].toLongLong(), parts[1].toLongLong() });
    }
    return found;
}

double longestStallMs(const QList<Stall> &stalls, qint64 fromNs, qint64 toNs)
{
    qint64 longest = 0;
    for (const Stall &stall : stalls) {
        if (stall.startNs + stall.lengthNs >= fromNs && stall.startNs <= toNs)
            longest = std::max(longest, stall.lengthNs);
    }
    return double(longest) / 1e6;
}

} // namespace ProgramDriver
