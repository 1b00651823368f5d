#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The desktop's sound settings, where the user picks and unmutes the microphone. Only programs from a
// short list of known ones are started, straight from the search path and never through a shell.
struct SoundSettingsProgram
{
    QString executable; // full path
    QStringList arguments;

    // The first known sound settings program installed on the search path.
    static std::optional<SoundSettingsProgram> find(const QString &searchPath = qEnvironmentVariable("PATH"));
    bool startDetached() const;

    friend bool operator==(const SoundSettingsProgram &, const SoundSettingsProgram &) = default;
};
