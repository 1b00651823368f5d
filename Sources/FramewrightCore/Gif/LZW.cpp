#include "FramewrightCore/Gif/LZW.h"

#include <array>
#include <memory>

namespace LZW {

namespace {

// The string table: (prefix code × 256 + index) → code, for at most 4096 codes. Open addressing
// with generation stamps, so emptying it after a clear code costs nothing.
class Dictionary
{
public:
    Dictionary() { m_generations.fill(0); }

    void clear() { ++m_generation; }

    // The code of the entry, or -1.
    int find(quint32 key, size_t &slot) const
    {
        for (slot = hash(key);; slot = (slot + 1) & (kSlots - 1)) {
            if (m_generations[slot] != m_generation)
                return -1;
            if (m_keys[slot] == key)
                return m_codes[slot];
        }
    }

    // Enters at the slot the failed find stopped at.
    void insert(size_t slot, quint32 key, int code)
    {
        m_generations[slot] = m_generation;
        m_keys[slot] = key;
        m_codes[slot] = quint16(code);
    }

private:
    static constexpr size_t kSlots = 8192; // twice the codes a table holds
    static size_t hash(quint32 key) { return (key * 0x9E3779B1u) >> 19; }

    std::array<quint32, kSlots> m_keys {};
    std::array<quint16, kSlots> m_codes {};
    std::array<quint32, kSlots> m_generations;
    quint32 m_generation = 1;
};

} // namespace

std::vector<quint8> encode(std::span<const quint8> indices, int minimumCodeSize)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    int next = clearCode + 2;
    int codeSize = minimumCodeSize + 1;
    BitWriter writer(indices.size() / 2 + 16);
    auto dictionary = std::make_unique<Dictionary>();

    writer.write(quint32(clearCode), codeSize);
    if (indices.empty()) {
        writer.write(quint32(endCode), codeSize);
        return writer.bytes();
    }
    auto growWhenFull = [&] {
        if (next >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
    };
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const quint8 c = indices[i];
        const quint32 key = quint32(prefix) << 8 | c;
        size_t slot = 0;
        const int code = dictionary->find(key, slot);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        writer.write(quint32(prefix), codeSize);
        growWhenFull();
        if (next > 4095) {
            writer.write(quint32(clearCode), codeSize);
            dictionary->clear();
            next = clearCode + 2;
            codeSize = minimumCodeSize + 1;
        } else {
            dictionary->insert(slot, key, next++);
        }
        prefix = c;
    }
    writer.write(quint32(prefix), codeSize);
    growWhenFull();
    writer.write(quint32(endCode), codeSize);
    return writer.bytes();
}

} // namespace LZW
