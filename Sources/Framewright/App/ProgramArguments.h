#pragma once

#include "Framewright/Shortcuts/CaptureAction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of the program. --help and --version are answered and the program leaves
// without a display, a tray icon or the single-instance claim, as a command-line program does; an option
// it does not know is an error. The options of Qt itself (-platform, -display, -style …) pass through
// to Qt, and every other argument names a file to open in the library. An action option
// (--capture-area …) asks the running instance to carry out that action, as its hot key would: it is
// what a user binds to a key in the desktop's own keyboard settings, and what the desktop entry's
// actions run.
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
    std::optional<CaptureAction> action; // for Request::run: the action option given, if any
    // --at-login: the login item started the program; it starts quietly to its tray icon.
    bool atLogin = false;
    QString mistake; // for Request::mistake: what was wrong, one line without the program's name
};

// An action the command line can ask for: its option without the dashes ("capture-area"), which is
// also the word a later start hands to the running instance.
struct CommandAction
{
    QString option;
    CaptureAction action;
};
// Every action option, in the order --help lists them.
const QList<CommandAction> &commandActions();
std::optional<CaptureAction> actionOfOption(const QString &option);
QString optionOfAction(CaptureAction action); // empty for an action the command line does not offer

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
