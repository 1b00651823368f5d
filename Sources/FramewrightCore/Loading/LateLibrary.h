#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

// A shared library the program calls but does not link: its files are opened by their fixed names the
// first time it is needed. Linked, a library such as FFmpeg brings some ninety others that the loader
// maps and relocates at every start, though most starts use none of them before the tray icon shows.
//
// The program calls the library's functions by their own names, through forwarders defined with
// FW_LATE_FORWARD, so code that uses the library reads as if it were linked.
class LateLibrary
{
public:
    // `name` is what the user is told when the files cannot be opened ("FFmpeg"); the files are opened
    // in order, each with the libraries it needs, and searched in that order for a function.
    LateLibrary(QString name, QList<QByteArray> fileNames);

    // Opens the files once, on any thread. False, with the reason in `error`, when one cannot be opened.
    bool load(QString *error = nullptr);

    // The address of the named function, or null when the files cannot be opened or none has it.
    void *find(const char *functionName);

    // Fills one entry of a table of the library's functions. The first name not found is kept in
    // `missing`, so that a whole table is filled in one go and its first gap reported.
    template<typename Function> void resolve(const char *functionName, Function &into, QString *missing)
    {
        into = reinterpret_cast<Function>(find(functionName));
        if (!into && missing->isEmpty())
            *missing = QString::fromLatin1(functionName);
    }

    // The address of the named function, opening the files first. The program's package depends on
    // every library it loads this way, so one that cannot be opened, or lacks a function its headers
    // declare, is a broken installation: the program stops with the reason rather than call nothing.
    // The code that starts a piece of work calls load() first and reports the failure instead.
    void *function(const char *functionName);

private:
    QString m_name;
    QList<QByteArray> m_fileNames;
    std::once_flag m_once;
    QList<void *> m_handles;
    QString m_error;
};

// The body of a function named and typed as the library's own: the library's function, looked up on the
// first call, is called with the same arguments. A file of such forwarders compiles with the library's
// headers, which check every forwarder's type against the library's declaration.
#define FW_LATE_FORWARD(library, functionName, ...)                                                                    \
    static const auto forwarded = reinterpret_cast<decltype(&::functionName)>((library).function(#functionName));      \
    return forwarded(__VA_ARGS__)
