#include "Support/ThreadFileCalls.h"

#include <QFile>
#include <QHash>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace ThreadFileCalls {

namespace {

// Reads a string strace quoted (the opening quote at `at`), undoing its escapes; `at` ends past
// the closing quote.
QString quoted(const QString &line, qsizetype &at, QChar close)
{
    QByteArray bytes;
    ++at;
    while (at < line.size() && line.at(at) != close) {
        const QChar c = line.at(at);
        if (c != QLatin1Char('\\') || at + 1 >= line.size()) {
            bytes += QString(c).toUtf8();
            ++at;
            continue;
        }
        const QChar next = line.at(at + 1);
        if (next == QLatin1Char('x') && at + 3 < line.size()) {
            bytes += char(line.mid(at + 2, 2).toInt(nullptr, 16));
            at += 4;
        } else if (next.isDigit()) {
            qsizetype end = at + 1;
            while (end < line.size() && end < at + 4 && line.at(end).isDigit())
                ++end;
            bytes += char(line.mid(at + 1, end - at - 1).toInt(nullptr, 8));
            at = end;
        } else {
            static const QHash<QChar, char> named { { QLatin1Char('n'), '\n' }, { QLatin1Char('t'), '\t' },
                { QLatin1Char('r'), '\r' }, { QLatin1Char('v'), '\v' }, { QLatin1Char('f'), '\f' } };
            bytes += named.value(next, next.toLatin1());
            at += 2;
        }
    }
    ++at;
    return QString::fromUtf8(bytes);
}

// The symbol of a frame, demangled: " > /lib/x.so(_ZN1A1bEv+0x12) [0x34]" gives "A::b()".
QString frameSymbol(const QString &frame)
{
    const qsizetype open = frame.indexOf(QLatin1Char('('));
    const qsizetype offset = frame.lastIndexOf(QLatin1String("+0x"));
    if (open < 0 || offset <= open)
        return {};
    const QString symbol = frame.mid(open + 1, offset - open - 1);
    if (!symbol.startsWith(QLatin1String("_Z")))
        return symbol;
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(symbol.toLatin1().constData(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? QString::fromLatin1(demangled.get()) : symbol;
}

// Frames of the system's libraries (the C library, Qt, the sanitizers' runtime) say nothing of who
// in the program made the call.
bool isProgramFrame(const QString &frame)
{
    const QString object = frame.mid(3).section(QLatin1Char('('), 0, 0);
    return !object.startsWith(QLatin1String("/usr/")) && !object.startsWith(QLatin1String("/lib"));
}

} // namespace

QStringList straceArguments(const QString &outputPrefix, bool stacks)
{
    // Reading and writing count too: a descriptor another thread opened may be used on this one.
    const QString calls = QStringLiteral(
        "trace=open,openat,openat2,creat,read,pread64,readv,preadv,preadv2,write,pwrite64,writev,pwritev,pwritev2,"
        "rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir,mkdirat,rmdir,truncate,ftruncate,fallocate,"
        "copy_file_range,sendfile,fsync,fdatasync,sync_file_range,"
        // Looking a file up waits on the disk as well as reading it does.
        "stat,lstat,newfstatat,statx,access,faccessat,faccessat2,readlink,readlinkat");
    // The calls are stopped at (seccomp) rather than every call of every thread, and no signals are
    // printed; buffers are left out (-s 0), the files behind descriptors spelled out (-y).
    QStringList arguments { QStringLiteral("-ff"), QStringLiteral("-qq"), QStringLiteral("-tt"), QStringLiteral("-y"),
        QStringLiteral("-s"), QStringLiteral("0"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-e"),
        QStringLiteral("signal=none"), QStringLiteral("-e"), calls, QStringLiteral("-o"), outputPrefix };
    if (stacks)
        arguments.prepend(QStringLiteral("-k"));
    return arguments;
}

QStringList pathsOf(const QString &line)
{
    QStringList paths;
    QString folder; // the file of the descriptor named last: a relative name that follows lies in it
    qsizetype at = 0;
    while (at < line.size()) {
        const QChar c = line.at(at);
        if (c == QLatin1Char('"')) {
            const QString name = quoted(line, at, QLatin1Char('"'));
            if (name.startsWith(QLatin1Char('/')))
                paths.append(name);
            else if (!name.isEmpty() && !folder.isEmpty())
                paths.append(folder + QLatin1Char('/') + name);
            continue;
        }
        // "3</a/b>" or "AT_FDCWD</a>"; a '<' after a space is strace's own ("<unfinished ...>").
        if (c == QLatin1Char('<') && at > 0
            && (line.at(at - 1).isLetterOrNumber() || line.at(at - 1) == QLatin1Char('_'))) {
            const QString file = quoted(line, at, QLatin1Char('>'));
            if (file.startsWith(QLatin1Char('/'))) {
                paths.append(file);
                folder = file;
            }
            continue;
        }
        ++at;
    }
    return paths;
}

QList<Call> read(const QString &threadFile)
{
    QList<Call> calls;
    QFile file(threadFile);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (line.startsWith(QLatin1String(" > "))) {
            if (!calls.isEmpty())
                calls.last().stack.append(line);
            continue;
        }
        // "10:19:30.984991 openat(...) = 3</x>"; exits and signals are not calls.
        const QString call = line.section(QLatin1Char(' '), 1);
        if (call.isEmpty() || call.startsWith(QLatin1String("+++")) || call.startsWith(QLatin1String("---")))
            continue;
        calls.append({ line, call.section(QLatin1Char('('), 0, 0), pathsOf(call), {} });
    }
    return calls;
}

bool madeBy(const Call &call, const QString &function)
{
    QByteArray mangled;
    for (const QString &part : function.split(QStringLiteral("::")))
        mangled += QByteArray::number(part.size()) + part.toLatin1();
    const QString demangled = function + QLatin1Char('(');
    for (const QString &frame : call.stack) {
        if (frame.contains(QLatin1String(mangled)) || frame.contains(demangled))
            return true;
    }
    return false;
}

QString describe(const Call &call, int frames)
{
    QStringList lines { call.line };
    for (const QString &frame : call.stack) {
        if (lines.size() > frames)
            break;
        if (isProgramFrame(frame))
            lines.append(QStringLiteral("    in ") + frameSymbol(frame));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace ThreadFileCalls
