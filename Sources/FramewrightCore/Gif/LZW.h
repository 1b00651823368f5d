#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

// The GIF variant of LZW: variable code sizes up to 12 bits, codes packed least significant bit first.
namespace LZW {

class BitWriter
{
public:
    explicit BitWriter(size_t expectedBytes = 0) { m_output.reserve(expectedBytes); }

    // Places the code's low `bits` bits above the bits already pending.
    void write(quint32 code, int bits)
    {
        m_accumulator |= quint64(code) << m_pending;
        m_pending += bits;
        while (m_pending >= 8) {
            m_output.push_back(quint8(m_accumulator));
            m_accumulator >>= 8;
            m_pending -= 8;
        }
    }

    // The output followed by the last partial byte, if any, with its unused high bits zero.
    std::vector<quint8> bytes() const
    {
        std::vector<quint8> result = m_output;
        if (m_pending > 0)
            result.push_back(quint8(m_accumulator));
        return result;
    }

private:
    std::vector<quint8> m_output;
    quint64 m_accumulator = 0;
    int m_pending = 0;
};

// The compressed stream for the palette indices with the given minimum code size (2 to 8): a clear
// code first, the code size growing one code early, a clear at 4096 codes, and the end code.
std::vector<quint8> encode(std::span<const quint8> indices, int minimumCodeSize);

} // namespace LZW
