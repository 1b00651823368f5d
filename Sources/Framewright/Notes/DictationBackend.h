#pragma once

#include "Platform/Audio/DictationAudioSource.h"
#include "Platform/Speech/DictationEngine.h"

#include <QObject>
#include <QPointer>

#include <memory>

class NoteDictation;

// What dictation needs of this computer: an engine and a microphone per run, a monotonic clock, the
// language check and the sound settings. Tests put fakes in its place.
class DictationBackend
{
public:
    virtual ~DictationBackend() = default;

    virtual std::unique_ptr<DictationEngine> makeEngine() = 0;
    virtual std::unique_ptr<DictationAudioSource> makeMicrophone() = 0;
    // Seconds on a clock that never jumps.
    virtual double uptime() const = 0;
    virtual bool supportsCurrentLanguage() const = 0;
    virtual bool canOpenSoundSettings() const = 0;
    virtual void openSoundSettings() = 0;
};

// PocketSphinx, PulseAudio's default source, the steady clock and the system locale.
class SystemDictationBackend : public DictationBackend
{
public:
    SystemDictationBackend();

    std::unique_ptr<DictationEngine> makeEngine() override;
    std::unique_ptr<DictationAudioSource> makeMicrophone() override;
    double uptime() const override;
    bool supportsCurrentLanguage() const override;
    bool canOpenSoundSettings() const override;
    void openSoundSettings() override;

private:
    bool m_supported = false;
};

// Dictation of the whole program: one per process, shared by every note's controller. It holds the
// backend and the one controller that may listen at a time.
class DictationService : public QObject
{
    Q_OBJECT

public:
    explicit DictationService(std::unique_ptr<DictationBackend> backend = std::make_unique<SystemDictationBackend>(),
        QObject *parent = nullptr);
    ~DictationService() override;

    DictationBackend &backend() { return *m_backend; }

    // The controller that holds the microphone now, if any.
    NoteDictation *listener() const;
    void setListener(NoteDictation *listener);

private:
    std::unique_ptr<DictationBackend> m_backend;
    QPointer<NoteDictation> m_listener;
};
