/*
 * Turns the command line into one Parsed value and words the texts printed for it. parse() goes
 * through the arguments once, from left to right, and sorts each into a file, a flag, an action or
 * one of Qt's options; the first mistake ends the walk. The table in commandActions() feeds the
 * parser, the help text and the lookups in both directions, so these cannot disagree about an
 * option.
 */
#include "Framewright/App/ProgramArguments.h"

#include "Platform/Desktop/AutostartEntry.h"

#include <QSet>

namespace ProgramArguments {
namespace {

// Qt's own command-line options (QGuiApplication and QApplication): with or without a value. Qt reads
// them from argv itself, so they are neither files nor mistakes here.
const QSet<QString> &qtOptionsWithValue()
{
    // Names stand here without dashes, because parse() strips one or two of them before it looks a
    // name up.
    static const QSet<QString> options { QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("display"), QStringLiteral("style"),
        QStringLiteral("stylesheet"), QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
        QStringLiteral("qwindowtitle"), QStringLiteral("title"), QStringLiteral("qwindowicon"), QStringLiteral("icon"),
        QStringLiteral("name"), QStringLiteral("session"), QStringLiteral("qmljsdebugger") };
    return options;
}

const QSet<QString> &qtOptionsAlone()
{
    static const QSet<QString> options { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
        QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync") };
    return options;
}

} // namespace

const QList<CommandAction> &commandActions()
{
    using A = CaptureAction;
    // A row added here is at once accepted by parse() and listed by help(). Options and actions
    // must each stay unique, since both lookups return the first row that matches.
    static const QList<CommandAction> actions {
        { QStringLiteral("capture-area"), A::area },
        { QStringLiteral("capture-previous-area"), A::previous },
        { QStringLiteral("capture-screen"), A::fullscreen },
        { QStringLiteral("capture-window"), A::window },
        { QStringLiteral("capture-scrolling"), A::scrolling },
        { QStringLiteral("self-timer"), A::timer },
        { QStringLiteral("capture-text"), A::ocr },
        { QStringLiteral("record"), A::recording },
        { QStringLiteral("all-in-one"), A::allInOne },
    };
    return actions;
}

std::optional<CaptureAction> actionOfOption(const QString &option)
{
    for (const CommandAction &command : commandActions()) {
        if (command.option == option)
            return command.action;
    }
    return std::nullopt;
}

QString optionOfAction(CaptureAction action)
{
    for (const CommandAction &command : commandActions()) {
        if (command.action == action)
            return command.option;
    }
    return {};
}

Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone dash counts as a file, and so does everything after a double dash: "-- --help"
        // yields a file named "--help" and no request for help.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            parsed.files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // The first of --help and --version wins, as it does for most tools.
            if (parsed.request == Request::run)
                parsed.request = Request::help;
            // The walk goes on after a request for help or the version, so a mistake further along
            // can still replace it.
            continue;
        }
        if (argument == QLatin1String(AutostartEntry::atLoginFlag)) {
            parsed.atLogin = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            if (parsed.request == Request::run)
                parsed.request = Request::version;
            continue;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            // The whole rest of the argument must equal an option. "--record=1" matches no row,
            // falls through to the Qt names below and ends as an unknown option.
            if (const std::optional<CaptureAction> action = actionOfOption(argument.mid(2))) {
                // One key press asks for one action: two would race for the screen.
                if (parsed.action && *parsed.action != *action) {
                    // Only two different actions clash: "--record --record" passes as one, while
                    // "--record --capture-area" stops here with both options named in the message.
                    parsed.request = Request::mistake;
                    parsed.mistake = QStringLiteral("'--%1' and '%2' ask for two actions; give one")
                                         .arg(optionOfAction(*parsed.action), argument);
                    // Leaves the argument loop, so later arguments cannot overwrite this message.
                    break;
                }
                parsed.action = action;
                continue;
            }
        }
        // Qt accepts its options with one dash or two, and a value after a blank or an equals sign.
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // For "--style=fusion" the name is first "style=fusion" with the equals sign at 5, and is
        // then cut to "style". Without an equals sign the index is -1 and the name stays whole.
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool valueAttached = equals >= 0;
        if (valueAttached)
            name.truncate(equals);
        if (qtOptionsWithValue().contains(name)) {
            // Steps over the value, which would otherwise be taken for a file: in "-platform xcb
            // a.png" only a.png is one. If the option comes last, the index just runs past the end
            // and the loop stops.
            if (!valueAttached)
                ++i;
            continue;
        }
        // These options take no value, so "-sync" passes but "-sync=1" goes on to the mistake
        // below.
        if (!valueAttached && qtOptionsAlone().contains(name))
            continue;
        // An unknown option wins over --help: a mistyped line says what was mistyped.
        parsed.request = Request::mistake;
        parsed.mistake = QStringLiteral("unknown option '%1'").arg(argument);
        break;
    }
    // Files and actions count only for a plain run: "a.png --version" ends with an empty file
    // list. The atLogin flag is left as it was parsed.
    if (parsed.request != Request::run) {
        parsed.files.clear();
        parsed.action.reset();
    }
    return parsed;
}

QString help()
{
    QString text = QStringLiteral("Usage: lumatrope [OPTION]... [FILE]...\n"
                                  "Take screenshots and screen recordings, and keep them in a library.\n"
                                  "\n"
                                  "Lumatrope runs in the tray, one copy for each user. FILEs (pictures and movies)\n"
                                  "are opened in its library; when Lumatrope runs already, they are handed to it.\n"
                                  "\n"
                                  "Options:\n"
                                  "  -h, --help                   show this help and exit\n"
                                  "      --version                show the version and exit\n"
                                  "      --at-login               start quietly in the tray, as at login\n"
                                  "\n"
                                  "Actions, carried out by the running Lumatrope (which starts if it does not run\n"
                                  "yet), as their hot keys would; bind them to keys in the desktop's keyboard\n"
                                  "settings:\n");
    for (const CommandAction &command : commandActions()) {
        QString title = CaptureActions::title(command.action);
        if (command.action == CaptureAction::recording)
            title += QStringLiteral(" (again: stop the recording)");
        // Six blanks, two dashes and 23 columns for the name put the title at column 31, in line
        // with the fixed options above. The longest name, capture-previous-area, has 21 letters
        // and so keeps a gap of two.
        text += QStringLiteral("      --%1%2\n").arg(command.option.leftJustified(23), title);
    }
    text += QStringLiteral("\n"
                           "The options of Qt (-platform, -display, -style …) are also accepted.\n");
    return text;
}

QString version(const QString &programVersion)
{
    return QStringLiteral("Lumatrope %1\n").arg(programVersion);
}

QString mistake(const Parsed &parsed)
{
    // Needs a Parsed whose request is Request::mistake, as the text is empty otherwise. For
    // "--foo" the first line reads "lumatrope: unknown option '--foo'".
    return QStringLiteral("lumatrope: %1\nTry 'lumatrope --help' for more information.\n").arg(parsed.mistake);
}

} // namespace ProgramArguments
