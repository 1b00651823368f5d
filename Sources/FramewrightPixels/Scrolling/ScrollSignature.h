#pragma once

#include "FramewrightPixels/Scrolling/ScrollCancellation.h"

#include <QImage>
#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

// The fingerprint of one frame of a scrolling capture: for every pixel row of every vertical stripe
// (column) of the frame, a hash of the row's luma, eight sub-block means and whether the row shows
// detail. Two frames are compared row against row through these numbers alone; the signature keeps
// no reference to the image. Copies share the immutable arrays, so a signature is cheap to copy and
// safe to read from several threads.
class ScrollSignature
{
public:
    struct IndexEntry
    {
        quint64 key;
        qint32 row;
    };

    static constexpr quint64 columnMixer = 0x9E3779B97F4A7C15ull;
    static constexpr int blocksPerCell = 8;
    static constexpr int detailRange = 24; // luma span of a detailed cell
    static constexpr int nearDistance = 24; // largest block distance of two near cells

    // Reads the frame. Throws ScrollMatcherException(unreadableImage) for an empty or unreadable
    // image, and ScrollCancelled when the cancellation says so (checked after reading the pixels and
    // after the band pass).
    explicit ScrollSignature(const QImage &image, const ScrollCancellation &cancellation = {});

    // A signature made from per-cell data that the caller already holds (positions r × columns + k;
    // blocks 8 per cell). The index is built from it as for an image.
    static ScrollSignature fromCells(qint64 width, qint64 height, qint64 columns, std::vector<quint64> hashes,
        std::vector<quint8> blocks, const std::vector<bool> &detailed);

    // Number of columns of a frame of this width: width / 96, clamped to 1 … 32.
    static qint64 columnCount(qint64 width);

    qint64 width() const { return d->width; }
    qint64 height() const { return d->height; }
    qint64 columns() const { return d->columns; }
    std::span<const quint64> hashes() const { return d->hashes; }
    std::span<const quint8> blocks() const { return d->blocks; }
    std::span<const bool> detailed() const { return { d->detailed.get(), d->cellCount }; }
    std::span<const IndexEntry> index() const { return d->index; }

    quint64 hash(qint64 position) const { return d->hashes[position]; }
    const quint8 *blocksOf(qint64 position) const { return d->blocks.data() + position * blocksPerCell; }
    bool isDetailed(qint64 position) const { return d->detailed[position]; }

    // The index entries whose key is that of the hash in column `cell`, in ascending row order; empty
    // when there are more than `limit` of them.
    std::span<const IndexEntry> rows(quint64 withHash, qint64 cell, qint64 limit) const;

    static quint64 key(quint64 hash, qint64 column) { return hash ^ (quint64(column + 1) * columnMixer); }
    // Sum of the absolute differences of the eight sub-block means of two cells.
    static int blockDistance(const quint8 *a, const quint8 *b);
    static bool areNear(const quint8 *a, const quint8 *b) { return blockDistance(a, b) <= nearDistance; }

private:
    struct Data
    {
        qint64 width = 0;
        qint64 height = 0;
        qint64 columns = 0;
        size_t cellCount = 0;
        std::vector<quint64> hashes;
        std::vector<quint8> blocks;
        std::unique_ptr<bool[]> detailed; // one byte per cell: bands write their own rows in parallel
        std::vector<IndexEntry> index;
    };

    explicit ScrollSignature(std::shared_ptr<Data> data);
    static void buildIndex(Data &data);

    std::shared_ptr<const Data> d;
};
