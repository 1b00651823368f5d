/*
 * Converts between WAV bytes and clips held in memory. Decoding walks the chunks, takes the format
 * from "fmt ", skips unknown chunks and returns at the first "data" chunk; encoding writes a fixed
 * 44-byte header followed by the samples.
 */
#include "Platform/Audio/PcmClip.h"

#include <QtEndian>

namespace PcmClipCoding {
namespace {

quint16 u16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.constData() + at));
}

quint32 u32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(data.constData() + at));
}

void put16(QByteArray &out, quint16 value)
{
    uchar bytes[2];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 2);
}

void put32(QByteArray &out, quint32 value)
{
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 4);
}

constexpr quint16 formatPcm = 1;
constexpr quint16 formatExtensible = 0xFFFE;

} // namespace

std::optional<PcmClip> decodeWav(const QByteArray &file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    PcmClip clip;
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= file.size()) {
        const QByteArray id = file.mid(pos, 4);
        const quint32 size = u32(file, pos + 4);
        const qsizetype body = pos + 8;
        // Checked against the bytes left, so a chunk that claims more than the file holds is
        // refused before its body is read.
        if (qsizetype(size) > file.size() - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            quint16 format = u16(file, body);
            // The sub-format starts at offset 24, so 26 bytes are needed to read its first two.
            if (format == formatExtensible && size >= 26)
                format = u16(file, body + 24); // the first two bytes of the sub-format GUID
            const quint16 channels = u16(file, body + 2);
            const quint32 rate = u32(file, body + 4);
            const quint16 bits = u16(file, body + 14);
            if (format != formatPcm || bits != 16 || channels == 0 || channels > 8 || rate == 0 || rate > 384000)
                return std::nullopt;
            clip.channels = channels;
            clip.sampleRate = int(rate);
            haveFormat = true;
        } else if (id == "data") {
            // The frame size below depends on the channel count, so "fmt " has to come first.
            if (!haveFormat)
                return std::nullopt;
            const qsizetype frameBytes = 2 * clip.channels;
            // Drops a partial last frame: 10 bytes of stereo, at 4 bytes a frame, keep 8.
            clip.samples = file.mid(body, qsizetype(size) - qsizetype(size) % frameBytes);
            return clip.isValid() ? std::optional<PcmClip>(clip) : std::nullopt;
        }
        // Chunks are padded to an even length: a 5-byte body at 20 puts the next chunk at 26.
        pos = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

QByteArray encodeWav(const PcmClip &clip)
{
    QByteArray out;
    const auto dataSize = quint32(clip.samples.size());
    out.append("RIFF");
    // Counts what follows this field: 4 for "WAVE", 24 for the format chunk and 8 for the data
    // header, plus the samples.
    put32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, formatPcm);
    put16(out, quint16(clip.channels));
    put32(out, quint32(clip.sampleRate));
    put32(out, quint32(clip.sampleRate * clip.channels * 2));
    put16(out, quint16(clip.channels * 2));
    put16(out, 16);
    out.append("data");
    put32(out, dataSize);
    out.append(clip.samples);
    return out;
}

} // namespace PcmClipCoding
