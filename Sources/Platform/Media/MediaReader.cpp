#include "Platform/Media/MediaReader.h"

#include "FramewrightCore/Gif/GifTiming.h"
#include "FramewrightCore/Imaging/HeifReader.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/MovieFacts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>

namespace {

// A capture file opened through the one check of named files (a regular file, opened without
// waiting, of bounded size) and read from that open file: a pipe or a device in the library's place
// can neither hang a reader nor feed it without end.
struct OpenedFile
{
    RegularFile::Handle handle;
    QFile file;
    bool heif = false;

    explicit OpenedFile(const QString &path) : handle(RegularFile::open(path, RegularFile::mediaLimit))
    {
        if (!handle.ok() || !file.open(handle.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return;
        heif = HeifReader::isHeif(file.read(64));
        file.seek(0);
    }
    bool ok() const { return file.isOpen(); }
};

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The size the decoder makes. Qt's GIF reader reports the first frame's size but decodes the whole
// logical screen the header declares, so a 35-byte file can ask for 11000 by 11000 pixels.
std::optional<QSize> decodedSize(QImageReader &reader, const QByteArray &header)
{
    QSize size = reader.size();
    if (reader.format() == "gif") {
        if (header.size() < 10)
            return std::nullopt;
        const auto field = [&header](int at) { return int(uchar(header.at(at))) | int(uchar(header.at(at + 1))) << 8; };
        size = size.expandedTo(QSize(field(6), field(8)));
    }
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace

MediaReader::MediaReader() : m_frames(std::make_unique<FfmpegFirstFrameReader>())
{
    admitLargeImages();
}

MediaReader::~MediaReader() = default;

void MediaReader::admitLargeImages()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), allocationLimitMiB));
        return true;
    }();
    Q_UNUSED(raised);
}

QImage MediaReader::readImage(const QString &path, int maxPixelSize)
{
    if (path.isEmpty())
        return {};
    admitLargeImages();
    OpenedFile opened(path);
    if (!opened.ok())
        return {};
    if (opened.heif) {
        // libheif decodes the whole picture before reducing it; a phone's 48-megapixel photo is
        // ordinary, so only the bound of every decode applies. It reads by path; the path has just
        // passed the check.
        const std::optional<QSize> stored = HeifReader::size(path);
        if (!stored || pixelsOf(*stored) > maximumPixels)
            return {};
        return HeifReader::read(path, maxPixelSize);
    }
    const QByteArray header = opened.file.read(10);
    opened.file.seek(0);
    QImageReader reader(&opened.file);
    return read(reader, header, maxPixelSize);
}

QImage MediaReader::readImage(const QByteArray &encoded, int maxPixelSize)
{
    admitLargeImages();
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read(reader, encoded.left(10), maxPixelSize);
}

QImage MediaReader::read(QImageReader &reader, const QByteArray &header, int maxPixelSize)
{
    reader.setAutoTransform(true);
    const std::optional<QSize> stored = decodedSize(reader, header);
    if (!stored || pixelsOf(*stored) > maximumPixels)
        return {};
    // A turn keeps the longer side, so the scaled size can be chosen before the turn.
    // Qt's PNG and JPEG readers decode straight into the scaled size, row by row: four thumbnails of
    // 80-megapixel captures at once stay within tens of megabytes. Others decode whole, then scale.
    if (maxPixelSize > 0 && std::max(stored->width(), stored->height()) > maxPixelSize) {
        if (!reader.supportsOption(QImageIOHandler::ScaledSize) && pixelsOf(*stored) > maximumUnreducedPixels)
            return {};
        reader.setScaledSize(stored->scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

std::optional<QSize> MediaReader::imageSize(const QString &path)
{
    OpenedFile opened(path);
    if (!opened.ok())
        return std::nullopt;
    if (opened.heif)
        return HeifReader::size(path);
    const QByteArray header = opened.file.read(10);
    opened.file.seek(0);
    QImageReader reader(&opened.file);
    return decodedSize(reader, header);
}

QImage MediaReader::thumbnail(const QString &path, LibraryMediaKind kind, int maxPixelSize)
{
    if (kind == LibraryMediaKind::movie)
        return m_frames->firstFrame(path, maxPixelSize);
    return readImage(path, maxPixelSize);
}

LibraryMediaInfo MediaReader::info(const QString &path, LibraryMediaKind kind)
{
    LibraryMediaInfo info;
    OpenedFile opened(path);
    if (!opened.ok())
        return info;
    info.fileSize = opened.handle.size();
    if (kind == LibraryMediaKind::movie) {
        const MovieFacts facts = MovieFacts::read(path);
        info.duration = facts.duration;
        info.pixelSize = facts.pixelSize;
        return info;
    }
    info.pixelSize = imageSize(path);
    if (kind == LibraryMediaKind::gif) {
        // Mapped, not read: only the block headers are visited.
        const qint64 size = opened.handle.size();
        if (uchar *mapped = size > 0 ? opened.file.map(0, size) : nullptr)
            info.duration = GifTiming::duration(QByteArrayView(reinterpret_cast<const char *>(mapped), size));
    }
    return info;
}
