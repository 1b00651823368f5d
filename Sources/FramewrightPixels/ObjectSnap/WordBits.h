#pragma once

#include <QtGlobal>

// Bit tricks on 64-bit words shared by the row and column floods.
namespace ObjectSnap::WordBits {

// Written out: without a POPCNT target the library call costs more than this.
inline int count(quint64 bits)
{
    // Regions are mostly empty or full words.
    if (bits == 0 || bits == ~quint64(0))
        return bits ? 64 : 0;
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((bits * 0x0101010101010101ull) >> 56);
}

// Turns a 64 × 64 bit block over its diagonal: bit j of word i becomes bit i of word j.
inline void transpose(quint64 *block)
{
    quint64 mask = 0x00000000ffffffffull;
    for (int j = 32; j != 0; j >>= 1, mask ^= mask << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const quint64 t = ((block[k] >> j) ^ block[k | j]) & mask;
            block[k] ^= t << j;
            block[k | j] ^= t;
        }
    }
}

} // namespace ObjectSnap::WordBits
