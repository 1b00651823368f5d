/*
 * Ranks settings programs for a page and starts one of them. Both installed and open walk the list
 * from candidates in order and skip programs that are not found; installed stops at the first one
 * found, while open moves on when a start fails. The two can therefore settle on different
 * programs.
 */
#include "Platform/Permissions/DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace DesktopSettings {
namespace {

QStringList gnomeCommand(Page page)
{
    // With no default case, a compiler can warn when a new page has no command here; the empty
    // list after the switch is for values outside the enumeration.
    switch (page) {
    case Page::screen:
        return { QStringLiteral("gnome-control-center"), QStringLiteral("privacy") };
    case Page::accessibility:
        return { QStringLiteral("gnome-control-center"), QStringLiteral("universal-access") };
    case Page::microphone:
        return { QStringLiteral("gnome-control-center"), QStringLiteral("sound") };
    case Page::camera:
        return { QStringLiteral("gnome-control-center"), QStringLiteral("camera") };
    case Page::keyboard:
        return { QStringLiteral("gnome-control-center"), QStringLiteral("keyboard") };
    }
    return {};
}

QStringList kdeCommand(Page page)
{
    switch (page) {
    // The screen and camera pages name no module, so the main settings window opens.
    case Page::screen:
        return { QStringLiteral("systemsettings") };
    case Page::accessibility:
        return { QStringLiteral("systemsettings"), QStringLiteral("kcm_access") };
    case Page::microphone:
        return { QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio") };
    case Page::camera:
        return { QStringLiteral("systemsettings") };
    case Page::keyboard:
        return { QStringLiteral("systemsettings"), QStringLiteral("kcm_keys") };
    }
    return {};
}

} // namespace

QList<QStringList> candidates(Page page, const QString &currentDesktop)
{
    // The match is on whole entries, ignoring case: "ubuntu:GNOME" becomes "ubuntu" and "gnome"
    // and counts as GNOME, while "X-Cinnamon" matches none of the names tested below.
    const QStringList desktops = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const bool kde = desktops.contains(QLatin1String("kde"));
    const bool gnome = desktops.contains(QLatin1String("gnome")) || desktops.contains(QLatin1String("unity"));
    // pavucontrol speaks to PulseAudio itself, so it shows the input devices on any desktop.
    const QStringList mixer { QStringLiteral("pavucontrol"), QStringLiteral("--tab=4") };
    QList<QStringList> commands;
    if (page == Page::microphone) {
        // Only programs that show the sound inputs: a general settings window would leave the user to
        // look for them, or find none.
        if (kde)
            commands << kdeCommand(page) << mixer << gnomeCommand(page);
        else if (gnome)
            commands << gnomeCommand(page) << mixer << kdeCommand(page);
        else
            commands << mixer << gnomeCommand(page) << kdeCommand(page);
        commands.append({ QStringLiteral("mate-volume-control") });
        commands.append({ QStringLiteral("cinnamon-settings"), QStringLiteral("sound") });
        // Returning here keeps the general settings windows at the end of this function out of the
        // microphone's list.
        return commands;
    }
    if (kde) {
        commands.append(kdeCommand(page));
        commands.append(gnomeCommand(page));
    } else {
        // Every desktop not recognised as KDE takes this order, whether or not it is GNOME.
        commands.append(gnomeCommand(page));
        commands.append(kdeCommand(page));
    }
    // The key bindings have programs of their own on the smaller desktops.
    if (page == Page::keyboard) {
        commands.append({ QStringLiteral("xfce4-keyboard-settings") });
        commands.append({ QStringLiteral("mate-keybinding-properties") });
        commands.append({ QStringLiteral("cinnamon-settings"), QStringLiteral("keyboard") });
    }
    // These open a general window with no page chosen, so they follow everything that names a page
    // or, for the keyboard, a dedicated program.
    commands.append({ QStringLiteral("xfce4-settings-manager") });
    commands.append({ QStringLiteral("mate-control-center") });
    commands.append({ QStringLiteral("cinnamon-settings") });
    return commands;
}

std::optional<QStringList> installed(Page page)
{
    const QList<QStringList> commands = candidates(page, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    for (const QStringList &command : commands) {
        const QString program = QStandardPaths::findExecutable(command.first());
        // Only the program is replaced by its full path and the arguments stay:
        // "gnome-control-center", "sound" may become "/usr/bin/gnome-control-center", "sound".
        if (!program.isEmpty())
            return QStringList { program } + command.mid(1);
    }
    return std::nullopt;
}

bool open(Page page)
{
    const QList<QStringList> commands = candidates(page, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    for (const QStringList &command : commands) {
        const QString program = QStandardPaths::findExecutable(command.first());
        if (program.isEmpty())
            continue;
        // Success means that the process started, not that the page appeared. A failed start falls
        // through to the next candidate.
        if (QProcess::startDetached(program, command.mid(1)))
            return true;
    }
    return false;
}

} // namespace DesktopSettings
