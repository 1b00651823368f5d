/*
 * Finds and starts a sound settings program from a fixed table. find() tries the table in order
 * against the given folders and returns the first hit with its arguments, which startDetached()
 * then runs.
 */
#include "Platform/Desktop/SoundSettings.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace {

struct KnownProgram
{
    const char *name;
    // Unused places are nullptr and are skipped when the arguments are copied.
    std::array<const char *, 2> arguments;
};

// The desktop environments' own panels first, then the stand-alone mixers that any desktop can run.
constexpr std::array knownPrograms {
    KnownProgram { "gnome-control-center", { "sound", nullptr } },
    KnownProgram { "systemsettings", { "kcm_pulseaudio", nullptr } },
    KnownProgram { "cinnamon-settings", { "sound", nullptr } },
    KnownProgram { "mate-volume-control", { nullptr, nullptr } },
    KnownProgram { "pavucontrol-qt", { "--tab", "4" } },
    KnownProgram { "pavucontrol", { "--tab=4", nullptr } },
};

} // namespace

std::optional<SoundSettingsProgram> SoundSettingsProgram::find(const QString &searchPath)
{
    const QStringList folders = searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // Given an empty list, findExecutable() would search the PATH of the environment instead of
    // finding nothing.
    if (folders.isEmpty())
        return std::nullopt;
    // Table order decides, not folder order: pavucontrol-qt wins over pavucontrol wherever each
    // lies.
    for (const KnownProgram &known : knownPrograms) {
        const QString executable = QStandardPaths::findExecutable(QString::fromLatin1(known.name), folders);
        if (executable.isEmpty())
            continue;
        SoundSettingsProgram program { executable, {} };
        for (const char *argument : known.arguments) {
            if (argument)
                program.arguments << QString::fromLatin1(argument);
        }
        return program;
    }
    return std::nullopt;
}

bool SoundSettingsProgram::startDetached() const
{
    // The program keeps running after this one exits; the result only tells whether it started.
    return QProcess::startDetached(executable, arguments);
}
