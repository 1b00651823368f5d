#include "FramewrightCore/Imaging/PngWriter.h"

#include "FramewrightCore/Concurrency/ThreadNice.h"

#include <QColorSpace>
#include <QImage>
#include <QRgb>
#include <QThreadPool>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <latch>
#include <new>
#include <thread>
#include <vector>

namespace {

// zlib's last "fast" level: on 4K desktop pictures it gives files a little smaller than Qt's
// default writer at about a tenth of the time once spread over eight cores.
constexpr int kDeflateLevel = 3;
constexpr int kDeflateStrategy = Z_DEFAULT_STRATEGY;
// Raw bytes per strip: fixed, so the file does not depend on the number of threads.
constexpr qsizetype kStripBytes = 384 * 1024;
constexpr qsizetype kWindowBytes = 32 * 1024;

using RowConverter = void (*)(const uchar *source, uchar *row, int width);

void fromRgb32(const uchar *source, uchar *row, int width)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(source);
    for (int x = 0; x < width; ++x, row += 3) {
        const QRgb pixel = pixels[x];
        row[0] = uchar(qRed(pixel));
        row[1] = uchar(qGreen(pixel));
        row[2] = uchar(qBlue(pixel));
    }
}

void fromArgb32(const uchar *source, uchar *row, int width)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(source);
    for (int x = 0; x < width; ++x, row += 4) {
        const QRgb pixel = pixels[x];
        row[0] = uchar(qRed(pixel));
        row[1] = uchar(qGreen(pixel));
        row[2] = uchar(qBlue(pixel));
        row[3] = uchar(qAlpha(pixel));
    }
}

void fromArgb32Premultiplied(const uchar *source, uchar *row, int width)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(source);
    for (int x = 0; x < width; ++x, row += 4) {
        const QRgb pixel = qUnpremultiply(pixels[x]);
        row[0] = uchar(qRed(pixel));
        row[1] = uchar(qGreen(pixel));
        row[2] = uchar(qBlue(pixel));
        row[3] = uchar(qAlpha(pixel));
    }
}

void fromRgbx8888(const uchar *source, uchar *row, int width)
{
    for (int x = 0; x < width; ++x, row += 3, source += 4) {
        row[0] = source[0];
        row[1] = source[1];
        row[2] = source[2];
    }
}

void fromRgba8888Premultiplied(const uchar *source, uchar *row, int width)
{
    for (int x = 0; x < width; ++x, row += 4, source += 4) {
        const QRgb pixel = qUnpremultiply(qRgba(source[0], source[1], source[2], source[3]));
        row[0] = uchar(qRed(pixel));
        row[1] = uchar(qGreen(pixel));
        row[2] = uchar(qBlue(pixel));
        row[3] = uchar(qAlpha(pixel));
    }
}

void copyRgb(const uchar *source, uchar *row, int width)
{
    std::memcpy(row, source, size_t(width) * 3);
}

void copyRgba(const uchar *source, uchar *row, int width)
{
    std::memcpy(row, source, size_t(width) * 4);
}

void copyGray(const uchar *source, uchar *row, int width)
{
    std::memcpy(row, source, size_t(width));
}

struct Layout
{
    QImage image; // in one of the formats the converters read
    RowConverter convert = nullptr;
    int channels = 0;
    uchar colourType = 0; // PNG colour type: 0 gray, 2 RGB, 6 RGBA
};

Layout layoutFor(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
        return { image, fromRgb32, 3, 2 };
    case QImage::Format_ARGB32:
        return { image, fromArgb32, 4, 6 };
    case QImage::Format_ARGB32_Premultiplied:
        return { image, fromArgb32Premultiplied, 4, 6 };
    case QImage::Format_RGBX8888:
        return { image, fromRgbx8888, 3, 2 };
    case QImage::Format_RGBA8888:
        return { image, copyRgba, 4, 6 };
    case QImage::Format_RGBA8888_Premultiplied:
        return { image, fromRgba8888Premultiplied, 4, 6 };
    case QImage::Format_RGB888:
        return { image, copyRgb, 3, 2 };
    case QImage::Format_Grayscale8:
        return { image, copyGray, 1, 0 };
    default:
        break;
    }
    if (image.hasAlphaChannel())
        return { image.convertToFormat(QImage::Format_ARGB32), fromArgb32, 4, 6 };
    return { image.convertToFormat(QImage::Format_RGB32), fromRgb32, 3, 2 };
}

// Filters one row with None, Sub and Up and keeps the one whose bytes, read as signed, have the
// smallest sum of magnitudes. On screen content (text, flat panels, gradients) Average and Paeth
// rarely win and, measured on desktop pictures, trying them made files larger, not smaller.
class RowFilter
{
public:
    RowFilter(qsizetype rowBytes, int channels)
        : m_rowBytes(rowBytes), m_bpp(channels), m_candidates(static_cast<size_t>(rowBytes) * 2)
    { }

    void filter(const uchar *row, const uchar *above, uchar *out)
    {
        const qsizetype n = m_rowBytes;
        uchar *sub = m_candidates.data();
        uchar *up = sub + n;
        for (qsizetype i = 0; i < n; ++i) {
            sub[i] = uchar(row[i] - (i >= m_bpp ? row[i - m_bpp] : 0));
            up[i] = uchar(row[i] - above[i]);
        }
        const uchar *candidates[3] = { row, sub, up };
        int best = 0;
        quint64 bestCost = ~quint64(0);
        for (int type = 0; type < 3; ++type) {
            quint64 cost = 0;
            const auto *bytes = reinterpret_cast<const signed char *>(candidates[type]);
            for (qsizetype i = 0; i < n; ++i)
                cost += quint64(std::abs(int(bytes[i])));
            if (cost < bestCost) {
                bestCost = cost;
                best = type;
            }
        }
        out[0] = uchar(best);
        std::memcpy(out + 1, candidates[best], size_t(n));
    }

private:
    qsizetype m_rowBytes;
    int m_bpp;
    std::vector<uchar> m_candidates;
};

struct Strip
{
    int firstRow = 0;
    int endRow = 0;
    qsizetype offset = 0; // into the filtered stream
    qsizetype length = 0;
    std::vector<uchar> deflated;
    quint32 adler = 1;
    bool failed = false;
};

// The filtered bytes of rows [firstRow, endRow) of the stream, one after another.
void filterRows(const Layout &layout, qsizetype rowBytes, int firstRow, int endRow, uchar *out)
{
    const int width = layout.image.width();
    std::vector<uchar> above(static_cast<size_t>(rowBytes), 0);
    std::vector<uchar> row(static_cast<size_t>(rowBytes));
    if (firstRow > 0)
        layout.convert(layout.image.constScanLine(firstRow - 1), above.data(), width);
    RowFilter filter(rowBytes, layout.channels);
    for (int y = firstRow; y < endRow; ++y) {
        layout.convert(layout.image.constScanLine(y), row.data(), width);
        filter.filter(row.data(), above.data(), out);
        out += rowBytes + 1;
        row.swap(above);
    }
}

// Deflates one strip as raw blocks that continue the stream of the strips before it: primed with
// the window of stream before it, ended by a sync flush (or the final block for the last strip).
// The strip filters its own rows and, again, the rows its window comes from: the encoder then never
// holds the whole filtered picture, whose fresh memory would cost more to touch than the filtering
// of a few rows twice.
void encodeStrip(const Layout &layout, qsizetype rowBytes, Strip &strip, bool last)
{
    const qsizetype stride = rowBytes + 1;
    const qsizetype window = std::min(strip.offset, kWindowBytes);
    const int windowRows = int((window + stride - 1) / stride);
    std::vector<uchar> filtered(static_cast<size_t>(qsizetype(windowRows) * stride + strip.length));
    filterRows(layout, rowBytes, strip.firstRow - windowRows, strip.endRow, filtered.data());
    const uchar *data = filtered.data() + qsizetype(windowRows) * stride;

    z_stream stream {};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 9, kDeflateStrategy) != Z_OK) {
        strip.failed = true;
        return;
    }
    if (window > 0)
        deflateSetDictionary(&stream, data - window, uInt(window));
    strip.deflated.resize(size_t(deflateBound(&stream, uLong(strip.length)) + 64));
    stream.next_in = const_cast<Bytef *>(data);
    stream.avail_in = uInt(strip.length);
    stream.next_out = strip.deflated.data();
    stream.avail_out = uInt(strip.deflated.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    int result = Z_OK;
    for (;;) {
        result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            break;
        if (stream.avail_out > 0 && (last ? result == Z_STREAM_END : stream.avail_in == 0))
            break;
        const size_t used = strip.deflated.size() - stream.avail_out;
        strip.deflated.resize(strip.deflated.size() * 2);
        stream.next_out = strip.deflated.data() + used;
        stream.avail_out = uInt(strip.deflated.size() - used);
    }
    strip.failed = result == Z_STREAM_ERROR || (last && result != Z_STREAM_END);
    strip.deflated.resize(strip.deflated.size() - stream.avail_out);
    deflateEnd(&stream);
    strip.adler = quint32(libdeflate_adler32(1, data, size_t(strip.length)));
}

// How much lower than the asking thread the helpers run. A tall capture keeps every core busy for a
// good part of a second, and the interface thread, which wakes for a moment every frame, must win
// those moments; a nice of +5 weighs about a third of the asking thread's. A user waits for the
// picture, so on a core that another program keeps busy a helper still takes a quarter of it: at +10
// it took a tenth, and a 4K capture on a loaded machine was encoded by its asking thread almost alone.
constexpr int kHelperNiceOffset = 5;

// The helpers of every encode: started once and kept, so that a capture on a busy machine does not
// wait for fresh threads to be made and scheduled, each lowering itself before it starts. A pool
// thread lowers itself once, at its first strip, and stays lowered.
QThreadPool &encodingPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("PNG encoding"));
        made->setMaxThreadCount(int(std::max(1u, std::thread::hardware_concurrency())));
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// Runs work(index) for every index in [0, count) on up to `threads` helpers of lowered priority and
// on the asking thread, which keeps its own priority (it could not be raised again once lowered): on a
// machine whose cores are all busy the lowered helpers wait behind everything else, and the asking
// thread's share is what carries the encode. It returns once every helper has let go of `work`, not
// only once every index is done.
void runParallel(int count, int threads, const std::function<void(int)> &work)
{
    threads = std::clamp(threads, 1, count);
    std::atomic<int> next { 0 };
    const auto take = [&] {
        for (int index = next++; index < count; index = next++)
            work(index);
    };
    std::latch finished(threads);
    const auto help = [&] {
        ThreadNice::lowerThisThreadOnce(kHelperNiceOffset);
        take();
        finished.count_down();
    };
    QThreadPool &pool = encodingPool();
    // Several encodes at once share the pool: helpers of a later one wait in its queue, and none of
    // them ever blocks, so every queued helper runs.
    for (int i = 0; i < threads; ++i)
        pool.start(help);
    take();
    finished.wait();
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    out.append(bytes, 4);
}

class ChunkWriter
{
public:
    ChunkWriter(QByteArray &out, const char type[4], qsizetype length) : m_out(out)
    {
        appendBigEndian(out, quint32(length));
        append(type, 4);
    }
    ~ChunkWriter() { appendBigEndian(m_out, m_crc); }

    void append(const void *data, qsizetype length)
    {
        m_out.append(static_cast<const char *>(data), length);
        m_crc = quint32(libdeflate_crc32(m_crc, data, size_t(length)));
    }

private:
    QByteArray &m_out;
    quint32 m_crc = 0;
};

void writeChunk(QByteArray &out, const char type[4], const QByteArray &data)
{
    ChunkWriter chunk(out, type, data.size());
    chunk.append(data.constData(), data.size());
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes;
    appendBigEndian(bytes, value);
    return bytes;
}

void writeColourSpace(QByteArray &out, const QColorSpace &space)
{
    if (!space.isValid())
        return;
    if (space == QColorSpace(QColorSpace::SRgb)) {
        writeChunk(out, "sRGB", QByteArray(1, '\0')); // perceptual
        return;
    }
    const QByteArray profile = space.iccProfile();
    if (profile.isEmpty())
        return;
    uLongf compressedLength = compressBound(uLong(profile.size()));
    QByteArray compressed(qsizetype(compressedLength), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &compressedLength,
            reinterpret_cast<const Bytef *>(profile.constData()), uLong(profile.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        return;
    compressed.truncate(qsizetype(compressedLength));
    QByteArray data("ICC Profile");
    data.append('\0'); // end of the name
    data.append('\0'); // deflate
    data.append(compressed);
    writeChunk(out, "iCCP", data);
}

QByteArray zlibHeader()
{
    const int cmf = 0x78; // deflate, 32 KiB window
    const int level = kDeflateLevel <= 1 ? 0 : kDeflateLevel <= 5 ? 1 : kDeflateLevel == 6 ? 2 : 3;
    int flg = level << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const char header[2] = { char(cmf), char(flg) };
    return QByteArray(header, 2);
}

QByteArray encodeLayout(const Layout &layout)
{
    const int width = layout.image.width();
    const int height = layout.image.height();
    const qsizetype rowBytes = qsizetype(width) * layout.channels;
    const qsizetype stride = rowBytes + 1;
    const int rowsPerStrip = int(std::clamp<qsizetype>(kStripBytes / stride, 1, height));
    const int stripCount = (height + rowsPerStrip - 1) / rowsPerStrip;

    std::vector<Strip> strips(static_cast<size_t>(stripCount));
    for (int i = 0; i < stripCount; ++i) {
        Strip &strip = strips[size_t(i)];
        strip.firstRow = i * rowsPerStrip;
        strip.endRow = std::min(height, strip.firstRow + rowsPerStrip);
        strip.offset = qsizetype(strip.firstRow) * stride;
        strip.length = qsizetype(strip.endRow - strip.firstRow) * stride;
    }
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    runParallel(
        stripCount, threads, [&](int i) { encodeStrip(layout, rowBytes, strips[size_t(i)], i == stripCount - 1); });

    quint32 adler = 1;
    qsizetype deflatedBytes = 0;
    for (const Strip &strip : strips) {
        if (strip.failed)
            return {};
        adler = quint32(adler32_combine(adler, strip.adler, z_off_t(strip.length)));
        deflatedBytes += qsizetype(strip.deflated.size());
    }

    QByteArray out;
    out.reserve(deflatedBytes + 12 * stripCount + 1024);
    out.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header.append(char(8)); // bits per channel
    header.append(char(layout.colourType));
    header.append(3, '\0'); // deflate, adaptive filtering, not interlaced
    writeChunk(out, "IHDR", header);
    writeColourSpace(out, layout.image.colorSpace());

    const QByteArray streamStart = zlibHeader();
    const QByteArray streamEnd = bigEndian(adler);
    for (int i = 0; i < stripCount; ++i) {
        const std::vector<uchar> &data = strips[size_t(i)].deflated;
        const bool first = i == 0;
        const bool last = i == stripCount - 1;
        ChunkWriter chunk(
            out, "IDAT", qsizetype(data.size()) + (first ? streamStart.size() : 0) + (last ? streamEnd.size() : 0));
        if (first)
            chunk.append(streamStart.constData(), streamStart.size());
        chunk.append(data.data(), qsizetype(data.size()));
        if (last)
            chunk.append(streamEnd.constData(), streamEnd.size());
    }
    writeChunk(out, "IEND", {});
    return out;
}

} // namespace

namespace PngWriter {

QByteArray encode(const QImage &image)
{
    if (image.isNull())
        return {};
    try {
        const Layout layout = layoutFor(image);
        if (layout.image.isNull())
            return {};
        return encodeLayout(layout);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

void warmUp()
{
    const int helpers = int(std::max(1u, std::thread::hardware_concurrency()));
    constexpr int width = 1024;
    const qsizetype stride = qsizetype(width) * 3 + 1;
    const int rowsPerStrip = int(std::max<qsizetype>(kStripBytes / stride, 1));
    QImage plain(width, rowsPerStrip * helpers, QImage::Format_RGB32);
    plain.fill(Qt::white);
    (void)encode(plain);
}

} // namespace PngWriter
