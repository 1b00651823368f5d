#pragma once

// Finds windows as another client does, with `xdotool search`. Its search walks the window tree and gives up
// with an X error when a window goes away meanwhile (a window manager's frame, a closing transition): that
// says nothing of the windows asked for, so such a search runs again. "No window" (exit 1, nothing on
// stderr) is an answer; a search that keeps failing is not, and is never read as one.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace WindowSearch {

// What one run of `xdotool search` says: its windows (none when it found none), or nothing when the
// search itself failed, with the reason in `error`.
std::optional<QStringList> read(QProcess::ExitStatus status, int exitCode, const QByteArray &standardOutput,
    const QByteArray &standardError, QString *error = nullptr);

// Runs `xdotool search <arguments>` until it answers, for up to `deadlineMs`; nothing when every run failed
// (the last failure in `error`).
std::optional<QStringList> find(const QStringList &arguments, int deadlineMs = 10000, QString *error = nullptr);

// find for a test that cannot go on without an answer: a search that keeps failing ends the test's run
// with its reason, where a "no window" would let a wait for a window to go pass wrongly.
QStringList windows(const QStringList &arguments);

} // namespace WindowSearch
