#pragma once

#include "FramewrightCore/Settings/GeneralSettings.h"
#include "Platform/Audio/PcmClip.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class PreferencesStore;
class PulseSoundPlayer;

// The five interface sounds, from the resources (Sounds/<name>.wav), played only while the user's
// sound setting "screenshotSounds" is on. A sound played again while it still plays starts over.
class InterfaceSound
{
public:
    enum class Sound { shutter, delete_, recordStart, recordPause, recordStop };
    static inline const QString settingKey = GeneralSettings::Key::sounds;

    explicit InterfaceSound(const PreferencesStore &preferences);
    ~InterfaceSound();
    InterfaceSound(const InterfaceSound &) = delete;
    InterfaceSound &operator=(const InterfaceSound &) = delete;

    void play(Sound sound);

    // "Shutter", "Delete", "RecordStart", "RecordPause", "RecordStop".
    static QString resourceName(Sound sound);
    static QString resourcePath(Sound sound);

    // The sound's samples, loaded once on first use; nothing when the file is missing or unreadable
    // (that sound is then silent).
    const std::optional<PcmClip> &clip(Sound sound);

    // The player underneath (tests ask it what started).
    PulseSoundPlayer &player() { return *m_player; }

private:
    const PreferencesStore &m_preferences;
    std::unique_ptr<PulseSoundPlayer> m_player;
    std::array<std::optional<std::optional<PcmClip>>, 5> m_clips;
};
