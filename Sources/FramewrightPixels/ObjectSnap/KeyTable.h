#pragma once

#include <QtGlobal>

#include <vector>

namespace ObjectSnap {

// Counts samples per 15-bit colour key and remembers the first sample of each key. Only the keys that
// were counted are cleared again, so one table serves many small statistics without re-zeroing 128 KiB.
class KeyTable
{
public:
    KeyTable();

    void add(int key, qsizetype pixelIndex)
    {
        quint32 &count = m_counts[size_t(key)];
        if (count++ == 0)
            m_touched.push_back({ quint16(key), pixelIndex });
    }

    int distinct() const { return int(m_touched.size()); }
    // The sum of the three largest counts (0 for missing keys).
    qint64 topThreeSum() const;
    // The first sample of the key with the most samples; on a tie, the key sampled first. -1 when empty.
    qsizetype mostFrequentFirstSample() const;

    void clear();

private:
    struct Touched
    {
        quint16 key;
        qsizetype firstSample;
    };
    std::vector<quint32> m_counts;
    std::vector<Touched> m_touched; // in the order the keys were first sampled
};

} // namespace ObjectSnap
