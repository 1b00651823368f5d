#include "Platform/Process/LargeImageMemory.h"

#include <QColorSpace>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/mman.h>

namespace LargeImageMemory {

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;
// Two 4K pictures: a run of full-screen captures finds the memory of the one its quick-access stack
// let go; more would only hold memory longer.
constexpr std::size_t keptLimit = 2;
// Memory let go longer than this after the last copy is unmapped at once: the run of grabs is over,
// and the trim that follows a capture has run or will release what was kept before it.
std::chrono::milliseconds keptAfterCopy(2000);

struct Mapping
{
    void *address = nullptr;
    std::size_t length = 0;
};

std::mutex keptLock;
std::vector<Mapping> kept;
std::chrono::steady_clock::time_point lastCopy;

void unmap(const Mapping &mapping)
{
    munmap(mapping.address, mapping.length);
}

// The smallest kept mapping that holds the bytes, for a copy that starts now.
std::optional<Mapping> takeKept(std::size_t bytes)
{
    std::lock_guard lock(keptLock);
    lastCopy = std::chrono::steady_clock::now();
    auto best = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->length >= bytes && (best == kept.end() || it->length < best->length))
            best = it;
    }
    if (best == kept.end())
        return std::nullopt;
    const Mapping mapping = *best;
    kept.erase(best);
    return mapping;
}

void keepOrUnmap(void *info)
{
    const std::unique_ptr<Mapping> mapping(static_cast<Mapping *>(info));
    std::optional<Mapping> dropped = *mapping;
    {
        std::lock_guard lock(keptLock);
        if (std::chrono::steady_clock::now() - lastCopy <= keptAfterCopy) {
            kept.push_back(*mapping);
            dropped.reset();
            if (kept.size() > keptLimit) {
                // The smallest goes: the largest can hold any picture the next grab makes.
                const auto smallest = std::min_element(
                    kept.begin(), kept.end(), [](const Mapping &a, const Mapping &b) { return a.length < b.length; });
                dropped = *smallest;
                kept.erase(smallest);
            }
        }
    }
    if (dropped)
        unmap(*dropped);
}

// Anonymous memory aligned to a huge page, so that every 2 MB of it can be one page.
std::optional<Mapping> mapAligned(std::size_t bytes)
{
    const std::size_t length = (bytes + hugePage - 1) / hugePage * hugePage;
    void *reserved = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        return std::nullopt;
    const auto start = std::uintptr_t(reserved);
    const std::uintptr_t aligned = (start + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
    if (aligned > start)
        munmap(reserved, aligned - start);
    const std::uintptr_t end = start + length + hugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    // Refused where huge pages are switched off: the memory then works in small pages as ever.
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return Mapping { reinterpret_cast<void *>(aligned), length };
}

} // namespace

QImage copy(const QImage &image)
{
    const qsizetype bytes = image.sizeInBytes();
    if (image.isNull() || bytes < qsizetype(hugePage))
        return image.copy();
    std::optional<Mapping> mapping = takeKept(std::size_t(bytes));
    if (!mapping)
        mapping = mapAligned(std::size_t(bytes));
    if (!mapping)
        return image.copy();
    std::memcpy(mapping->address, image.constBits(), std::size_t(bytes));
    QImage copied(static_cast<uchar *>(mapping->address), image.width(), image.height(), image.bytesPerLine(),
        image.format(), keepOrUnmap, new Mapping(*mapping));
    copied.setDevicePixelRatio(image.devicePixelRatio());
    copied.setDotsPerMeterX(image.dotsPerMeterX());
    copied.setDotsPerMeterY(image.dotsPerMeterY());
    copied.setColorSpace(image.colorSpace());
    if (image.colorCount() > 0)
        copied.setColorTable(image.colorTable());
    for (const QString &key : image.textKeys())
        copied.setText(key, image.text(key));
    return copied;
}

void releaseKept()
{
    std::vector<Mapping> released;
    {
        std::lock_guard lock(keptLock);
        released.swap(kept);
    }
    for (const Mapping &mapping : released)
        unmap(mapping);
}

void setKeptAfterCopy(std::chrono::milliseconds time)
{
    std::lock_guard lock(keptLock);
    keptAfterCopy = time;
}

std::size_t keptBytes()
{
    std::lock_guard lock(keptLock);
    std::size_t bytes = 0;
    for (const Mapping &mapping : kept)
        bytes += mapping.length;
    return bytes;
}

} // namespace LargeImageMemory
