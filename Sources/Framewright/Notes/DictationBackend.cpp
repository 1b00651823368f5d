/*
 * Supplies dictation with engines, microphones, a clock and the sound settings, and records which
 * controller is listening. Each make call hands its caller a new object to own. The service does
 * not stop a previous listener itself; NoteDictation does that before registering.
 */
#include "Framewright/Notes/DictationBackend.h"

#include "Framewright/Notes/NoteDictation.h"
#include "Platform/Audio/PulseMicrophoneSource.h"
#include "Platform/Desktop/SoundSettings.h"
#include "Platform/Speech/PocketSphinxDictation.h"

#include <QLocale>

#include <chrono>

SystemDictationBackend::SystemDictationBackend() : m_supported(dictationSupportsLanguage(QLocale::system()))
{ }

std::unique_ptr<DictationEngine> SystemDictationBackend::makeEngine()
{
    return std::make_unique<PocketSphinxDictation>();
}

std::unique_ptr<DictationAudioSource> SystemDictationBackend::makeMicrophone()
{
    return std::make_unique<PulseMicrophoneSource>();
}

double SystemDictationBackend::uptime() const
{
    // Only differences between two readings mean anything. The capture thread reads this clock as
    // well as the GUI thread, so it touches no member.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SystemDictationBackend::supportsCurrentLanguage() const
{
    return m_supported;
}

bool SystemDictationBackend::canOpenSoundSettings() const
{
    return SoundSettingsProgram::find().has_value();
}

void SystemDictationBackend::openSoundSettings()
{
    // Looked up afresh at each call; when no program is found, nothing happens.
    if (const auto program = SoundSettingsProgram::find())
        program->startDetached();
}

DictationService::DictationService(std::unique_ptr<DictationBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{ }

DictationService::~DictationService() = default;

NoteDictation *DictationService::listener() const
{
    // Null when nobody listens, and also once the listener has been destroyed, as the QPointer
    // clears itself.
    return m_listener;
}

void DictationService::setListener(NoteDictation *listener)
{
    m_listener = listener;
}
