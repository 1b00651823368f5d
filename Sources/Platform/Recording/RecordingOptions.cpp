/*
 * Settles the settings and the format into the values one take runs on, deciding the sound sources
 * first because the mix depends on them.
 */
#include "Platform/Recording/RecordingOptions.h"

RecordingOptions::RecordingOptions(
    const RecordingSettings &settings_, RecordingFormat format_, const MicrophoneFinder &findMicrophone)
    : settings(settings_), format(format_)
{
    const bool video = format == RecordingFormat::video;
    fps = video ? settings.videoFPS : settings.gifFPS;
    showCursor = settings.showCursor;
    captureSystemAudio = video && settings.systemAudio;
    largestSize = video ? settings.largestSize : LargestSize::original;
    retinaAt1x = video && settings.retinaAt1x;
    showControls = settings.showControls;
    showTimeInMenuBar = settings.showTimeInMenuBar;
    dimOutside = settings.dimOutside;
    countdown = settings.countdown;
    // An empty finder means no microphone; calling an empty std::function would throw.
    if (video && settings.microphone && findMicrophone)
        microphone = findMicrophone(settings.microphoneID);
    audioChannels = settings.mono ? 1 : 2;
    // Read after both sources are settled: with one track asked for but no microphone found,
    // system audio stays alone and this is false.
    mixToOneTrack = settings.tracks == AudioTracks::one && microphone.has_value() && captureSystemAudio;
}
