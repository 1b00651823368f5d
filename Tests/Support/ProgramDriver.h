#pragma once

// Drives the real program from outside, as a user would: starts it, presses its hot keys and drags
// with xdotool, reads the clipboard with xclip and the library from disk, and reads the program's
// event-loop stall probe. Shared by the desktop tests and the benchmarks of whole roads.

#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ProgramDriver {

// Nanoseconds of the system's monotonic clock, the clock of the stall probe.
qint64 monotonicNs();

bool xdotool(const QStringList &arguments);
QByteArray output(const QString &program, const QStringList &arguments);
// The clipboard's image as another program reads it (image/png), or a null image.
QImage clipboardImage();
// The windows of the process that are on screen (the tray icon once it is docked).
QStringList visibleWindows(qint64 pid);
// The first window of the process on screen whose title is exactly `title`; empty when there is none.
QString visibleWindowNamed(qint64 pid, const QString &title);
// Resident memory of a process in kilobytes, or -1.
qint64 residentKilobytes(qint64 pid);

QList<LibraryItem> records(const QString &libraryRoot);

// One stall the probe wrote: when it began and how long it lasted, in nanoseconds.
struct Stall
{
    qint64 startNs = 0;
    qint64 lengthNs = 0;
};
QList<Stall> stalls(const QString &probeFile);
// The longest stall that overlaps [fromNs, toNs], in milliseconds (0 when none).
double longestStallMs(const QList<Stall> &stalls, qint64 fromNs, qint64 toNs);

} // namespace ProgramDriver
