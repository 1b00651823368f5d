/*
 * Passes the work to the movie mixdown and wraps its failure reason in an error, whose description
 * puts a sentence for the user before that reason.
 */
#include "Platform/Recording/AudioMixdown.h"

#include "Platform/Media/MovieMixdown.h"

QString AudioMixdownError::description() const
{
    return QStringLiteral("Lumatrope could not mix the microphone and system audio into one track.\n\n") + m_reason;
}

namespace AudioMixdown {

std::optional<AudioMixdownError> mixToOneTrack(const QString &moviePath, int channels)
{
    const MovieMixdown::Result result = MovieMixdown::mixToOneTrack(moviePath, channels);
    if (result.failure)
        return AudioMixdownError::failed(*result.failure);
    return std::nullopt;
}

} // namespace AudioMixdown
