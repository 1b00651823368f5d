#include "FramewrightPixels/ObjectSnap/KeyTable.h"

#include "FramewrightPixels/ObjectSnap/PixelColour.h"

namespace ObjectSnap {

KeyTable::KeyTable() : m_counts(Colour::keyCount, 0), m_firsts(Colour::keyCount, 0)
{
    m_touched.reserve(Colour::keyCount);
}

qint64 KeyTable::topThreeSum() const
{
    quint32 first = 0, second = 0, third = 0;
    for (const quint16 key : m_touched) {
        const quint32 count = m_counts[key];
        if (count > first) {
            third = second;
            second = first;
            first = count;
        } else if (count > second) {
            third = second;
            second = count;
        } else if (count > third) {
            third = count;
        }
    }
    return qint64(first) + second + third;
}

qsizetype KeyTable::mostFrequentFirstSample() const
{
    quint32 best = 0;
    qsizetype sample = -1;
    for (const quint16 key : m_touched) {
        if (m_counts[key] > best) {
            best = m_counts[key];
            sample = m_firsts[key];
        }
    }
    return sample;
}

void KeyTable::clear()
{
    for (const quint16 key : m_touched)
        m_counts[key] = 0;
    m_touched.clear();
}

} // namespace ObjectSnap
