/*
 * Keeps one counter per key plus a list of the keys in use, so that queries and clearing walk only
 * that list and not the whole counter array.
 */
#include "FramewrightPixels/ObjectSnap/KeyTable.h"

#include "FramewrightPixels/ObjectSnap/PixelColour.h"

namespace ObjectSnap {

KeyTable::KeyTable() : m_counts(Colour::keyCount, 0)
{ }

qint64 KeyTable::topThreeSum() const
{
    quint32 first = 0, second = 0, third = 0;
    // A larger count moves the smaller ones down a place: 5, 3, 1 meeting 4 becomes 5, 4, 3.
    for (const Touched &touched : m_touched) {
        const quint32 count = m_counts[touched.key];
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
    for (const Touched &touched : m_touched) {
        if (m_counts[touched.key] > best) {
            best = m_counts[touched.key];
            sample = touched.firstSample;
        }
    }
    return sample;
}

void KeyTable::clear()
{
    // The list names the counters to zero, so it must be emptied last.
    for (const Touched &touched : m_touched)
        m_counts[touched.key] = 0;
    m_touched.clear();
}

} // namespace ObjectSnap
