/*
 * Adds up how long a GIF plays by walking its blocks and reading just the delay fields, stepping
 * over colour tables and picture data. duration calls frameDelays, which drives a Reader across
 * the bytes, and turns each raw delay into seconds through frameSeconds. A truncated file is no
 * error: once a read fails, the delays gathered so far are the result.
 */
#include "FramewrightCore/Gif/GifTiming.h"

namespace GifTiming {

namespace {

// Reads forward through the data; every read past the end fails and leaves the reader at the end.
class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_data(data) { }

    bool atEnd() const { return m_pos >= m_data.size(); }
    std::optional<quint8> byte()
    {
        if (atEnd())
            return std::nullopt;
        return static_cast<quint8>(m_data[m_pos++]);
    }
    bool skip(qsizetype count)
    {
        // Comparing with the bytes left, instead of adding count to the position first, keeps the
        // sum from overflowing.
        if (count > m_data.size() - m_pos) {
            m_pos = m_data.size();
            return false;
        }
        m_pos += count;
        return true;
    }
    std::optional<QByteArrayView> take(qsizetype count)
    {
        if (count > m_data.size() - m_pos) {
            m_pos = m_data.size();
            return std::nullopt;
        }
        const QByteArrayView part = m_data.sliced(m_pos, count);
        m_pos += count;
        return part;
    }
    // Skips data sub-blocks up to and including the empty one that ends them.
    bool skipSubBlocks()
    {
        while (const auto size = byte()) {
            if (*size == 0)
                return true;
            if (!skip(*size))
                return false;
        }
        return false;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

constexpr quint8 extensionIntroducer = 0x21;
constexpr quint8 imageSeparator = 0x2C;
constexpr quint8 graphicControlLabel = 0xF9;

qsizetype colourTableBytes(quint8 packed)
{
    // The top bit says whether a table follows, the low three bits its size: 0x80 gives 3 * 2 = 6
    // bytes, 0x87 gives 3 * 256 = 768.
    return (packed & 0x80) ? 3 * (qsizetype(1) << ((packed & 0x07) + 1)) : 0;
}

} // namespace

std::optional<QList<std::optional<int>>> frameDelays(QByteArrayView data)
{
    if (data.size() < 13 || (!data.startsWith("GIF87a") && !data.startsWith("GIF89a")))
        return std::nullopt;
    Reader reader(data);
    // These fixed reads cannot fail, since 10 + 1 + 2 is the 13 bytes checked above.
    reader.skip(10);
    const auto screenPacked = reader.byte();
    reader.skip(2);
    if (!screenPacked || !reader.skip(colourTableBytes(*screenPacked)))
        return QList<std::optional<int>> {};

    QList<std::optional<int>> delays;
    std::optional<int> pending;
    while (const auto introducer = reader.byte()) {
        if (*introducer == extensionIntroducer) {
            const auto label = reader.byte();
            if (!label)
                break;
            if (*label == graphicControlLabel) {
                const auto size = reader.byte();
                if (!size)
                    break;
                const auto block = reader.take(*size);
                if (!block)
                    break;
                // The delay is little-endian in bytes 1 and 2, so 0x2C 0x01 gives 300. The casts
                // stop bytes above 0x7F from sign-extending where char is signed.
                if (block->size() >= 3)
                    pending = static_cast<quint8>((*block)[1]) | (static_cast<quint8>((*block)[2]) << 8);
            }
            // Every extension ends with its data sub-blocks (the Graphic Control's is empty).
            if (!reader.skipSubBlocks())
                break;
        } else if (*introducer == imageSeparator) {
            delays.append(pending);
            // A delay belongs to the next image alone; without the reset a later frame lacking its
            // own would inherit it.
            pending.reset();
            reader.skip(8);
            const auto packed = reader.byte();
            // The lone byte between the colour table and the sub-blocks is the LZW minimum code
            // size.
            if (!packed || !reader.skip(colourTableBytes(*packed)) || !reader.byte() || !reader.skipSubBlocks())
                break;
        } else {
            break; // the trailer, or bytes that begin no block
        }
    }
    return delays;
}

double frameSeconds(std::optional<int> rawDelay)
{
    // A raw delay of 4 gives 0.04 s; 0 and an absent one both give 0.1 s.
    return rawDelay && *rawDelay > 0 ? *rawDelay / 100.0 : 0.1;
}

std::optional<double> duration(QByteArrayView data)
{
    const auto delays = frameDelays(data);
    if (!delays)
        return std::nullopt;
    double total = 0;
    for (const auto &delay : *delays)
        total += frameSeconds(delay);
    return total;
}

} // namespace GifTiming
