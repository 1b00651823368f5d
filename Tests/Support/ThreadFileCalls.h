#pragma once

// The file-system calls of a program, one thread at a time, as strace records them: each call with
// the files it names and the call stack that made it. A test runs the program under strace with
// straceArguments(), then reads back the calls of the thread it cares about (its main thread's
// id is the process id).

#include <QList>
#include <QString>
#include <QStringList>

namespace ThreadFileCalls {

struct Call
{
    QString line; // as strace printed it: time, call, arguments, result
    QString name; // the call's: "openat", "renameat2"
    QStringList paths; // every absolute path the call names, its descriptors' files included
    QStringList stack; // the frames, innermost first; empty unless traced with stacks
};

// strace's arguments, before the program and its own arguments: every thread followed, each into a
// file of its own named `outputPrefix`.<thread id>, with the files behind descriptors spelled out.
// Only the calls that look up, open, read, write, create, link, rename, remove or make durable a file are
// traced, so that the program runs at nearly its own speed. With `stacks` each call comes with the
// stack that made it, which costs strace tens of milliseconds a call (a slow start of several
// seconds): for finding who made a call, not for every run.
QStringList straceArguments(const QString &outputPrefix, bool stacks);

// The calls in one thread's file; empty when it cannot be read.
QList<Call> read(const QString &threadFile);

// The absolute paths a line of strace's output names: quoted absolute paths, the files it names
// descriptors by (`3</a/b>`), and a name relative to a descriptor's folder joined to that folder.
QStringList pathsOf(const QString &line);

// Whether a frame of the call's stack lies in the function, given as `Class::function` or
// `Namespace::function` (also its lambdas): strace names frames mangled or demangled.
bool madeBy(const Call &call, const QString &function);

// The call for a failure's message: its line and the frames of the program itself (not of the C
// library, Qt or the sanitizers), at most `frames` of them.
QString describe(const Call &call, int frames = 12);

} // namespace ThreadFileCalls
