#include "FramewrightPixels/ObjectSnap/SnapFill.h"

#include "FramewrightPixels/ObjectSnap/BitFlood.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ObjectSnap {

namespace {
// The page flood stays within 64 pixels of its seed.
constexpr qsizetype pageWindowPixels = 129 * 129;
} // namespace

Fill::Fill(qsizetype count, qsizetype capacity) : m_count(count), m_seen(zeroBytes(count)), m_page(zeroBytes(count))
{
    reserve(capacity);
    pageMarks.reserve(size_t(std::min(count, 2 * pageWindowPixels)));
    glyphs.reserve(200);
    pieces.reserve(40);
}

Fill::~Fill() = default;

std::unique_ptr<uchar[], Fill::FreeDeleter> Fill::zeroBytes(qsizetype count)
{
    // calloc hands out zeroed pages lazily, so the parts of the grid no flood reaches cost nothing.
    auto *bytes = static_cast<uchar *>(std::calloc(size_t(std::max<qsizetype>(count, 1)), 1));
    if (!bytes)
        throw std::bad_alloc();
    return std::unique_ptr<uchar[], FreeDeleter>(bytes);
}

qsizetype Fill::capacityFor(qsizetype count, qint64 floodLimit, qint64 inkLimit)
{
    return qsizetype(std::min<qint64>(count, std::max({ floodLimit, inkLimit, qint64(0) }))) + 5;
}

void Fill::touchMarks()
{
    std::memset(m_seen.get(), 0, size_t(std::max<qsizetype>(m_count, 1)));
    std::memset(m_page.get(), 0, size_t(std::max<qsizetype>(m_count, 1)));
}

void Fill::reserve(qsizetype capacity)
{
    capacity = std::min(capacity, m_count + 5);
    if (capacity <= m_capacity)
        return;
    // Left uninitialised: a flood writes an entry before it reads it.
    m_visited.reset(new quint32[size_t(capacity)]);
    m_stack.reset(new Point[size_t(capacity)]);
    m_capacity = capacity;
}

BitFlood &Fill::bitFlood(int width, int height)
{
    if (!m_bitFlood)
        m_bitFlood = std::make_unique<BitFlood>(width, height);
    return *m_bitFlood;
}

void Fill::clearPageMarks()
{
    uchar *marks = m_page.get();
    for (const quint32 index : pageMarks)
        marks[index] = 0;
    pageMarks.clear();
}

} // namespace ObjectSnap
