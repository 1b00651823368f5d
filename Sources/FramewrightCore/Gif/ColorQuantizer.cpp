#include "FramewrightCore/Gif/ColorQuantizer.h"

#include <algorithm>

namespace ColorQuantizer {

namespace {

constexpr int kKeys = 32768;

int channelOf(int key, int axis)
{
    return (key >> (10 - 5 * axis)) & 31; // axis 0 red, 1 green, 2 blue
}

struct Box
{
    std::vector<quint16> bins; // 15-bit keys
    quint64 weight = 0;
    int range = 0;
    int axis = 0;
};

void measure(Box &box, const std::vector<quint32> &histogram)
{
    int low[3] = { 31, 31, 31 };
    int high[3] = { 0, 0, 0 };
    box.weight = 0;
    for (const quint16 key : box.bins) {
        box.weight += histogram[key];
        for (int axis = 0; axis < 3; ++axis) {
            const int value = channelOf(key, axis);
            low[axis] = std::min(low[axis], value);
            high[axis] = std::max(high[axis], value);
        }
    }
    box.axis = 0;
    box.range = high[0] - low[0];
    for (int axis = 1; axis < 3; ++axis) {
        if (high[axis] - low[axis] > box.range) {
            box.axis = axis;
            box.range = high[axis] - low[axis];
        }
    }
}

int widen(int value)
{
    return value * 8 + value / 4;
}

int distance(quint32 a, quint32 b)
{
    const int dr = int((a >> 16) & 255) - int((b >> 16) & 255);
    const int dg = int((a >> 8) & 255) - int((b >> 8) & 255);
    const int db = int(a & 255) - int(b & 255);
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

} // namespace

std::vector<quint32> medianCut(std::span<const quint32> colors, int maxColors)
{
    std::vector<quint32> histogram(kKeys, 0);
    for (const quint32 color : colors)
        ++histogram[colorKey(color)];

    std::vector<Box> boxes(1);
    for (int key = 0; key < kKeys; ++key) {
        if (histogram[size_t(key)] > 0)
            boxes[0].bins.push_back(quint16(key));
    }
    measure(boxes[0], histogram);

    while (maxColors >= 2 && int(boxes.size()) < maxColors) {
        int chosen = -1;
        quint64 best = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box &box = boxes[size_t(i)];
            if (box.bins.size() < 2)
                continue;
            const quint64 score = quint64(box.range) * box.weight;
            if (chosen < 0 || score > best) {
                chosen = i;
                best = score;
            }
        }
        if (chosen < 0)
            break;
        Box &box = boxes[size_t(chosen)];
        const int axis = box.axis;
        std::stable_sort(box.bins.begin(), box.bins.end(),
            [axis](quint16 a, quint16 b) { return channelOf(a, axis) < channelOf(b, axis); });
        quint64 sum = 0;
        size_t walked = 0;
        for (const quint16 key : box.bins) {
            sum += histogram[key];
            ++walked;
            if (2 * sum >= box.weight)
                break;
        }
        const size_t split = std::max<size_t>(1, std::min(walked, box.bins.size() - 1));
        Box upper;
        upper.bins.assign(box.bins.begin() + qsizetype(split), box.bins.end());
        box.bins.resize(split);
        measure(box, histogram);
        measure(upper, histogram);
        boxes.push_back(std::move(upper));
    }

    std::vector<quint32> entries;
    entries.reserve(boxes.size());
    for (const Box &box : boxes) {
        quint64 sums[3] = { 0, 0, 0 };
        for (const quint16 key : box.bins) {
            for (int axis = 0; axis < 3; ++axis)
                sums[axis] += quint64(widen(channelOf(key, axis))) * histogram[key];
        }
        const quint64 weight = std::max<quint64>(box.weight, 1);
        entries.push_back(quint32(sums[0] / weight) << 16 | quint32(sums[1] / weight) << 8 | quint32(sums[2] / weight));
    }
    return entries;
}

void ExactIndex::clear()
{
    m_colors.fill(kEmpty);
    m_size = 0;
}

bool ExactIndex::insert(quint32 color, quint8 index)
{
    for (int slot = slotOf(color);; slot = (slot + 1) & (kSlots - 1)) {
        if (m_colors[size_t(slot)] == color)
            return false;
        if (m_colors[size_t(slot)] == kEmpty) {
            m_colors[size_t(slot)] = color;
            m_indices[size_t(slot)] = index;
            ++m_size;
            return true;
        }
    }
}

int ExactIndex::find(quint32 color) const
{
    for (int slot = slotOf(color);; slot = (slot + 1) & (kSlots - 1)) {
        if (m_colors[size_t(slot)] == color)
            return m_indices[size_t(slot)];
        if (m_colors[size_t(slot)] == kEmpty)
            return -1;
    }
}

Palette::Palette(std::span<const quint32> colors, int maxColors)
{
    const int limit = std::clamp(maxColors, 1, 256);
    // Count distinct colours, giving up as soon as there are more than the palette may hold.
    ExactIndex seen;
    std::vector<quint32> distinct;
    bool fits = true;
    quint32 last = 0xFFFFFFFFu;
    for (const quint32 color : colors) {
        if (color == last)
            continue;
        last = color;
        if (seen.insert(color, 0)) {
            if (seen.size() > limit) {
                fits = false;
                break;
            }
            distinct.push_back(color);
        }
    }
    if (fits) {
        if (distinct.empty())
            distinct.push_back(0);
        std::sort(distinct.begin(), distinct.end());
        m_entries = std::move(distinct);
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_exact.insert(m_entries[i], quint8(i));
        return;
    }
    m_entries = medianCut(colors, limit);
    m_nearestCache.assign(kKeys, -1);
}

quint8 Palette::index(quint32 color)
{
    if (isExact())
        return quint8(std::max(0, m_exact.find(color)));
    qint16 &cached = m_nearestCache[colorKey(color)];
    if (cached >= 0)
        return quint8(cached);
    int best = 0;
    int bestDistance = distance(color, m_entries[0]);
    for (int i = 1; i < int(m_entries.size()); ++i) {
        const int d = distance(color, m_entries[size_t(i)]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    cached = qint16(best);
    return quint8(best);
}

} // namespace ColorQuantizer
