#pragma once

#include <QByteArray>

#include <optional>

// A short sound held in memory: interleaved signed 16-bit little-endian samples.
struct PcmClip
{
    int sampleRate = 0;
    int channels = 0;
    QByteArray samples;

    bool isValid() const { return sampleRate > 0 && channels > 0 && !samples.isEmpty(); }
    double seconds() const { return isValid() ? double(samples.size()) / (2.0 * channels * sampleRate) : 0.0; }
};

namespace PcmClipCoding {

// Reads a RIFF/WAVE file with 16-bit PCM samples (format 1, or the extensible format with the PCM
// sub-format). Nothing for any other content.
std::optional<PcmClip> decodeWav(const QByteArray &file);

// Writes a clip as a 16-bit PCM RIFF/WAVE file.
QByteArray encodeWav(const PcmClip &clip);

} // namespace PcmClipCoding
