#pragma once

#include <QString>

#include <optional>

// Why the microphone and the system audio of a take could not be mixed into one track.
class AudioMixdownError
{
public:
    static AudioMixdownError failed(const QString &reason) { return AudioMixdownError(reason); }
    const QString &reason() const { return m_reason; }
    QString description() const;

private:
    explicit AudioMixdownError(QString reason) : m_reason(std::move(reason)) { }
    QString m_reason;
};

// Mixes the audio tracks of a finished take into one, in place. A movie with fewer than two audio
// tracks or without video stays as it is. Blocks: run it off the GUI thread (QtConcurrent).
namespace AudioMixdown {

// None when the movie was mixed or had nothing to mix; the movie is untouched after a failure.
std::optional<AudioMixdownError> mixToOneTrack(const QString &moviePath, int channels);

} // namespace AudioMixdown
