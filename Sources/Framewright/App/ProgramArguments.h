#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. --help and --version are answered and the program leaves
// without a display, a tray icon or the single-instance claim, as a command-line program does; an option
// it does not know is an error. The options of Qt itself (-platform, -display, -style …) pass through
// to Qt, and every other argument names a file to open in the library.
namespace ProgramArguments {

enum class Request {
    run,
    help,
    version,
    mistake,
};

struct Parsed
{
    Request request = Request::run;
    QStringList files;
    QString mistake; // for Request::mistake: what was wrong, one line without the program's name
};

// arguments without the program's own path (argv[1] …).
Parsed parse(const QStringList &arguments);

// The usage text --help prints, ending in a newline.
QString help();
// "Lumatrope 0.1.0" and a newline: what --version prints.
QString version(const QString &programVersion);
// What an unknown option prints to standard error, in the words command-line tools use.
QString mistake(const Parsed &parsed);

// The exit code of a usage mistake, as other command-line tools use it.
constexpr int mistakeExitCode = 2;

} // namespace ProgramArguments
