#pragma once

#include <QtGlobal>

#include <array>
#include <span>
#include <vector>

// Palettes for GIF frames. A colour is the 24-bit value red × 65536 + green × 256 + blue; its 15-bit
// key keeps the top five bits of each channel.
namespace ColorQuantizer {

constexpr quint32 colorKey(quint32 color)
{
    return ((color >> 19) & 31) << 10 | ((color >> 11) & 31) << 5 | ((color >> 3) & 31);
}

// Up to maxColors representative colours of the input, found by median cut over the 15-bit keys.
std::vector<quint32> medianCut(std::span<const quint32> colors, int maxColors);

// A map from colour to palette index for at most 256 colours (open addressing).
class ExactIndex
{
public:
    ExactIndex() { clear(); }
    void clear();
    int size() const { return m_size; }
    // Adds the colour with the given index unless present; false when it was present.
    bool insert(quint32 color, quint8 index);
    // The colour's index, or -1.
    int find(quint32 color) const;

private:
    static constexpr int kSlots = 1024;
    static constexpr quint32 kEmpty = 0xFFFFFFFFu; // never a 24-bit colour
    static int slotOf(quint32 color) { return int((color * 0x9E3779B1u) >> 22); }
    std::array<quint32, kSlots> m_colors;
    std::array<quint8, kSlots> m_indices;
    int m_size = 0;
};

// The palette of one frame: exact when the frame holds at most the allowed number of colours (the
// distinct colours in ascending order), else the median cut with a nearest-colour cache.
class Palette
{
public:
    Palette(std::span<const quint32> colors, int maxColors);

    // 1 to 256 colours; the position is the index.
    const std::vector<quint32> &entries() const { return m_entries; }
    bool isExact() const { return m_exact.size() > 0; }

    // The palette index for a colour: its own entry in an exact palette, else the nearest entry by
    // 2·Δr² + 4·Δg² + 3·Δb² (the first wins ties), found once per 15-bit key and then remembered,
    // so every colour that shares a key gets the index found for the first of them.
    quint8 index(quint32 color);

private:
    std::vector<quint32> m_entries;
    ExactIndex m_exact;
    std::vector<qint16> m_nearestCache; // per 15-bit key, -1 until looked up; only when not exact
};

} // namespace ColorQuantizer
