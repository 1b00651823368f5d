/*
 * Builds the text the user reads for a failed take or microphone. Only writer and cleanup failures
 * append the technical reason, after a blank line.
 */
#include "Platform/Recording/RecordingError.h"

#include <QCoreApplication>

QString RecordingError::description() const
{
    // Without a default label, the compiler can warn when a new kind has no text here.
    switch (m_kind) {
    case Kind::writerFailed:
        return QStringLiteral("Lumatrope could not write this recording.\n\n") + m_reason;
    case Kind::cleanupFailed:
        return QStringLiteral("Lumatrope could not clean up this recording.\n\n") + m_reason;
    case Kind::missingDisplay:
        return QStringLiteral("Lumatrope could not find the selected display.");
    case Kind::cannotAddVideo:
        // A reason given for this kind or the audio one stays out of the text; reason() still
        // returns it.
        return QStringLiteral("Lumatrope could not attach the video recorder.");
    case Kind::cannotAddAudio:
        return QStringLiteral("Lumatrope could not attach the audio recorder.");
    case Kind::noFrames:
        return QStringLiteral("No video frames were captured.");
    case Kind::permissionDenied:
        return QStringLiteral("Lumatrope could not record the screen: it may not read the screen.");
    }
    return {};
}

QString MicrophoneError::description() const
{
    return QStringLiteral("Lumatrope could not record from ") + m_deviceName
        + QStringLiteral(". Choose another microphone in the record bar.");
}
