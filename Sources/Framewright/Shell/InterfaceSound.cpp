#include "Framewright/Shell/InterfaceSound.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "Platform/Audio/PulseSoundPlayer.h"
#include "Platform/Paths/Paths.h"

#include <QFile>

InterfaceSound::InterfaceSound(const PreferencesStore &preferences)
    : m_preferences(preferences)
    , m_player(std::make_unique<PulseSoundPlayer>()) // connects now, so that the first shutter is on time
{ }

InterfaceSound::~InterfaceSound() = default;

QString InterfaceSound::resourceName(Sound sound)
{
    switch (sound) {
    case Sound::shutter:
        return QStringLiteral("Shutter");
    case Sound::delete_:
        return QStringLiteral("Delete");
    case Sound::recordStart:
        return QStringLiteral("RecordStart");
    case Sound::recordPause:
        return QStringLiteral("RecordPause");
    case Sound::recordStop:
        return QStringLiteral("RecordStop");
    }
    return {};
}

QString InterfaceSound::resourcePath(Sound sound)
{
    return Paths::resourceFolder() + QLatin1String("/Sounds/") + resourceName(sound) + QLatin1String(".wav");
}

const std::optional<PcmClip> &InterfaceSound::clip(Sound sound)
{
    auto &slot = m_clips[size_t(sound)];
    if (!slot) {
        QFile file(resourcePath(sound));
        slot = file.open(QIODevice::ReadOnly) ? PcmClipCoding::decodeWav(file.readAll()) : std::nullopt;
    }
    return *slot;
}

void InterfaceSound::play(Sound sound)
{
    const std::optional<PcmClip> &samples = clip(sound);
    if (!GeneralSettings(m_preferences.completeView()).sounds || !samples)
        return;
    m_player->play(int(sound), *samples);
}
